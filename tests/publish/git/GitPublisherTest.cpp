// Publishing to a branch of a Git repository: one table of cases, played against each real
// server (a local repository by file://, git http-backend over HTTP, sshd with git-shell).
// After every publish the branch's folder must hold the site byte for byte, and everything
// the test put in the branch itself must be there as it was.

#include "publish/git/GitServers.h"

#include "publish/PublishRun.h"
#include "publish/PublishTarget.h"
#include "publish/RequireServers.h"
#include "publish/Transport.h"
#include "publish/git/GitAddress.h"
#include "publish/git/GitRecord.h"
#include "publish/git/KnownHosts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TFiles = std::map<std::string, std::string>;

// What a case works with: a new bare repository on the server, a site folder, settings.
struct TGitBench {
    const TGitServer& Server;
    std::string Name;
    std::string Bare;
    TTempFolder Site;
    TTempFolder Cache;
    TGitSettings Settings;

    TGitBench(const TGitServer& server, const std::string& name)
        : Server(server), Name(name), Bare(server.MakeRepository(name + ".git")) {
        Settings.Repository = server.Address(name + ".git");
        Settings.AuthorName = "Ann Miller";
        Settings.AuthorEmail = "ann@example.org";
        Settings.CacheFolder = Cache / "repository.git";
        Settings.ProjectId = "0123abcd";
        server.Prepare(Settings);
    }

    void WriteSite(const TFiles& files) {
        for (const auto& entry : std::filesystem::directory_iterator(Site.Path()))
            std::filesystem::remove(entry.path());
        for (const auto& [name, bytes] : files)
            WriteFileBytes(Site / name, bytes);
    }
    TGitResult Publish() {
        TGitPublisher publisher(Settings);
        return publisher.Publish(Site.Path());
    }
    // The failure of a publish that must fail.
    TTransportError Failure() {
        try {
            Publish();
        } catch (const TTransportError& e) {
            return e;
        }
        ADD_FAILURE() << "the publish did not fail";
        return TTransportError("", TTransportFailure::Other, "");
    }
    std::string Tip(const std::string& branch = "gh-pages") const {
        bool failed = false;
        const std::string out = RunGit({"--git-dir", Bare, "rev-parse", branch}, &failed);
        return failed ? std::string() : out.substr(0, 40);
    }
    // Every file of the branch, by its path.
    TFiles Branch(const std::string& branch = "gh-pages") const {
        TFiles files;
        const std::string names =
            RunGit({"--git-dir", Bare, "ls-tree", "-r", "-z", "--name-only", branch});
        std::size_t at = 0;
        while (at < names.size()) {
            const std::size_t end = names.find('\0', at);
            const std::string path = names.substr(at, end - at);
            files[path] = RunGit({"--git-dir", Bare, "cat-file", "blob", branch + ":" + path});
            at = end + 1;
        }
        return files;
    }
    // The paths the branch's last commit changed.
    std::string LastChanges() const {
        return RunGit({"--git-dir", Bare, "diff-tree", "--root", "--no-commit-id", "-r",
                       "--name-status", "gh-pages"});
    }
    std::string Log(const std::string& format) const {
        return RunGit({"--git-dir", Bare, "log", "--format=" + format, "gh-pages"});
    }
    // Puts a commit of files onto branch by the git command line, as someone else would;
    // with orphan, as a history of its own pushed over the branch.
    void CommitAsSomeoneElse(const TFiles& files, bool orphan = false) const {
        TTempFolder work;
        bool missing = false;
        RunGit({"--git-dir", Bare, "rev-parse", "--verify", "-q", "gh-pages"}, &missing);
        if (missing || orphan) {
            RunGit({"init", "-q", work.Path()});
            RunGit({"-C", work.Path(), "checkout", "-q", "--orphan", "gh-pages"});
        } else {
            RunGit({"clone", "-q", "--branch", "gh-pages", Bare, work.Path()});
        }
        for (const auto& [path, bytes] : files) {
            std::filesystem::create_directories(std::filesystem::path(work / path).parent_path());
            WriteFileBytes(work / path, bytes);
        }
        RunGit({"-C", work.Path(), "add", "-A"});
        RunGit({"-C", work.Path(), "commit", "-q", "-m", "by hand"});
        RunGit({"-C", work.Path(), "push", "-q", "-f", Bare, "HEAD:refs/heads/gh-pages"});
    }
};

// Bytes that do not compress: a pack of them is as large as they are.
std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 2463534242u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
    return bytes;
}

const TFiles Site = {{"index.htm", "<html>home</html>\r\n"},
                     {"Column1.htm", "<html>one</html>\r\n"},
                     {"Page1.htm", "<html>page one</html>\r\n"},
                     {"Page2.htm", "<html>page two</html>\r\n"},
                     {"logo.gif", std::string("GIF89a\0\1\2", 9)}};

// The branch's files without the manifest, under folder.
TFiles WithoutManifest(const TFiles& files, const std::string& folder = "") {
    TFiles result;
    for (const auto& [path, bytes] : files)
        if (path.rfind(folder, 0) == 0 && path != folder + ".corvane-manifest")
            result[path.substr(folder.size())] = bytes;
    return result;
}

struct TGitCase {
    const char* Name;
    // Which servers it is played against: "" for every one, else the one kind.
    const char* Only;
    std::function<void(TGitBench&)> Play;
};

const std::vector<TGitCase> Cases = {
    {"first publish into an empty repository", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         const TGitResult result = b.Publish();
         EXPECT_FALSE(result.BranchExisted);
         EXPECT_EQ(result.Message, "Publish from Corvane: 5 changed, 0 removed");
         EXPECT_EQ(result.Commit, b.Tip());
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
         // A branch of its own, without history, by the settings' author.
         EXPECT_EQ(b.Log("%P|%an|%ae|%s"), "|Ann Miller|ann@example.org|" + result.Message + "\n");
         const std::string manifest = b.Branch().at(".corvane-manifest");
         EXPECT_EQ(manifest.rfind("corvane-manifest 1\n", 0), 0u);
         EXPECT_NE(manifest.find("corvane-published-by 0123abcd at "), std::string::npos);
     }},
    {"a one-page change commits that page alone", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         TFiles changed = Site;
         changed["Page2.htm"] = "<html>page two, again</html>\r\n";
         b.WriteSite(changed);
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.Message, "Publish from Corvane: 1 changed, 0 removed");
         ASSERT_EQ(result.Changes.size(), 1u);
         EXPECT_EQ(result.Changes[0].Name, "Page2.htm");
         EXPECT_EQ(result.Changes[0].Kind, TGitChangeKind::Changed);
         EXPECT_EQ(b.LastChanges(), "M\t.corvane-manifest\nM\tPage2.htm\n");
         EXPECT_EQ(WithoutManifest(b.Branch()), changed);
     }},
    {"a page rewritten in place with as many bytes is seen", "file",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         WriteFileBytes(b.Site / "Page1.htm", "<html>page One</html>\r\n");
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.Message, "Publish from Corvane: 1 changed, 0 removed");
         EXPECT_EQ(b.Branch().at("Page1.htm"), "<html>page One</html>\r\n");
         EXPECT_EQ(b.Publish().Message, "Nothing to publish");
     }},
    {"a removed column's files go, nothing else", "",
     [](TGitBench& b) {
         b.CommitAsSomeoneElse({{"notes.txt", "mine\n"}});
         b.WriteSite(Site);
         b.Publish();
         TFiles fewer = Site;
         fewer.erase("Column1.htm");
         fewer.erase("Page1.htm");
         b.WriteSite(fewer);
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.Message, "Publish from Corvane: 0 changed, 2 removed");
         EXPECT_EQ(b.LastChanges(), "M\t.corvane-manifest\nD\tColumn1.htm\nD\tPage1.htm\n");
         TFiles expected = fewer;
         expected["notes.txt"] = "mine\n";
         EXPECT_EQ(WithoutManifest(b.Branch()), expected);
     }},
    {"CNAME, a workflow and the rest of the branch are kept", "",
     [](TGitBench& b) {
         const TFiles own = {{"CNAME", "www.example.org\n"},
                             {".nojekyll", ""},
                             {"README.md", "# Pages\n"},
                             {".github/workflows/pages.yml", "on: push\n"},
                             {"docs/old.htm", "<html>old</html>"}};
         b.CommitAsSomeoneElse(own);
         const std::string before = b.Tip();
         b.Settings.Folder = "docs";
         b.WriteSite(Site);
         const TGitResult result = b.Publish();
         EXPECT_TRUE(result.BranchExisted);
         EXPECT_EQ(b.Log("%P").substr(0, 40), before);
         const TFiles branch = b.Branch();
         for (const auto& [path, bytes] : own)
             EXPECT_EQ(branch.at(path), bytes) << path;
         TFiles docs = Site;
         docs["old.htm"] = "<html>old</html>";
         EXPECT_EQ(WithoutManifest(branch, "docs/"), docs);
         EXPECT_EQ(branch.count(".corvane-manifest"), 0u);
     }},
    {"the branch moved between fetch and push", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         TFiles changed = Site;
         changed["index.htm"] = "<html>new home</html>\r\n";
         b.WriteSite(changed);
         TGitPublisher publisher(b.Settings);
         publisher.BeforePush = [&](int attempt) {
             if (attempt == 1)
                 b.CommitAsSomeoneElse({{"CNAME", "www.example.org\n"}});
         };
         const TGitResult result = publisher.Publish(b.Site.Path());
         EXPECT_EQ(result.Attempts, 2);
         EXPECT_EQ(result.Message, "Publish from Corvane: 1 changed, 0 removed");
         EXPECT_EQ(b.Log("%s"), result.Message + "\nby hand\nPublish from Corvane: 5 changed, "
                                                 "0 removed\n");
         TFiles expected = changed;
         expected["CNAME"] = "www.example.org\n";
         EXPECT_EQ(WithoutManifest(b.Branch()), expected);
     }},
    {"a branch that keeps moving is left alone", "file",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         b.WriteSite({{"index.htm", "other"}});
         TGitPublisher publisher(b.Settings);
         int moves = 0;
         publisher.BeforePush = [&](int) {
             b.CommitAsSomeoneElse({{"move" + std::to_string(++moves), "x"}});
         };
         std::string tip;
         try {
             publisher.Publish(b.Site.Path());
             ADD_FAILURE() << "published";
         } catch (const TTransportError& e) {
             EXPECT_NE(e.Reason().find("kept changing"), std::string::npos) << e.Reason();
         }
         EXPECT_EQ(moves, 3);
         EXPECT_EQ(b.Log("%s").substr(0, 8), "by hand\n");
     }},
    {"a branch whose history was written anew is refused", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         b.CommitAsSomeoneElse({{"theirs.htm", "theirs"}}, true);
         const std::string theirs = b.Tip();
         b.WriteSite({{"index.htm", "ours"}});
         const TTransportError e = b.Failure();
         EXPECT_EQ(e.Reason(), "The branch gh-pages was written anew since the last publish "
                               "from here, so nothing was published; to publish onto it as it "
                               "is now, delete this computer's copy of it (the folder " +
                                   b.Settings.CacheFolder + "), or choose another branch.");
         EXPECT_EQ(b.Tip(), theirs);
         // As the sentence says: without the copy, the publish builds on their history.
         std::filesystem::remove_all(b.Settings.CacheFolder);
         EXPECT_EQ(b.Publish().Message, "Publish from Corvane: 1 changed, 0 removed");
         EXPECT_EQ(b.Log("%s").substr(b.Log("%s").find('\n') + 1), "by hand\n");
     }},
    {"nothing changed: no commit", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         const std::string tip = b.Tip();
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.Message, "Nothing to publish");
         EXPECT_EQ(result.Commit, "");
         EXPECT_EQ(b.Tip(), tip);
     }},
    {"a spoilt manifest in the branch removes nothing", "file",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         b.CommitAsSomeoneElse({{".corvane-manifest", "corvane-manifest 1\nnot a line\n"}});
         b.WriteSite({{"index.htm", "<html>home</html>\r\n"}});
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.ManifestNote, "The manifest's line 2 holds no SHA-256: nothing was "
                                        "removed.");
         EXPECT_EQ(result.Removed, 0);
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
         // The manifest written lists the site as it is: what it did not take out is no
         // longer known as the site's.
         b.WriteSite(
             {{"index.htm", "<html>home</html>\r\n"}, {"Page1.htm", "one"}, {"Page9.htm", "nine"}});
         const TGitResult next = b.Publish();
         EXPECT_EQ(next.Message, "Publish from Corvane: 1 changed, 0 removed");
         EXPECT_EQ(next.Foreign, std::vector<std::string>{"Page1.htm"});
     }},
    {"pages changed in the branch by hand are kept, neither written over nor removed", "",
     [](TGitBench& b) {
         b.WriteSite(Site);
         b.Publish();
         b.CommitAsSomeoneElse({{"Page1.htm", "edited by hand"}, {"Page2.htm", "mine now"}});
         TFiles next = Site;
         next["Page1.htm"] = "<html>page one, new</html>\r\n";
         next["index.htm"] = "<html>new home</html>\r\n";
         next.erase("Page2.htm");
         next.erase("Column1.htm");
         b.WriteSite(next);
         const TGitResult result = b.Publish();
         EXPECT_EQ(result.Message, "Publish from Corvane: 1 changed, 1 removed");
         EXPECT_EQ(result.KeptNote(), "2 files kept: changed in the branch since the last "
                                      "publish (Page1.htm, Page2.htm)");
         EXPECT_EQ(b.LastChanges(), "M\t.corvane-manifest\nD\tColumn1.htm\nM\tindex.htm\n");
         TFiles expected = next;
         expected["Page1.htm"] = "edited by hand";
         expected["Page2.htm"] = "mine now";
         EXPECT_EQ(WithoutManifest(b.Branch()), expected);
         // Kept the next time too; a page put back as it was published is the site's again.
         EXPECT_EQ(b.Publish().Kept, (std::vector<std::string>{"Page1.htm", "Page2.htm"}));
         b.CommitAsSomeoneElse({{"Page1.htm", Site.at("Page1.htm")}});
         const TGitResult again = b.Publish();
         EXPECT_EQ(again.Kept, std::vector<std::string>{"Page2.htm"});
         EXPECT_EQ(b.Branch().at("Page1.htm"), next.at("Page1.htm"));
     }},
    {"files the owner put in the branch are kept; a publish of a few files", "",
     [](TGitBench& b) {
         // Their own 404 page and home page, before any publish from here.
         b.CommitAsSomeoneElse({{"404.html", "their own"}, {"index.htm", "theirs"}});
         TFiles site = Site;
         site["404.html"] = "ours";
         b.WriteSite(site);
         const TGitResult first = b.Publish();
         EXPECT_EQ(first.Message, "Publish from Corvane: 4 changed, 0 removed");
         EXPECT_EQ(first.KeptNote(),
                   "404.html kept: put in the branch by someone else; remove it there to "
                   "publish the site's own; index.htm kept: put in the branch by someone else; "
                   "remove it there to publish the site's own");
         EXPECT_EQ(b.Branch().at("404.html"), "their own");
         EXPECT_EQ(b.Branch().at("index.htm"), "theirs");
         EXPECT_EQ(b.Branch().at(".corvane-manifest").find("404.html"), std::string::npos);
         // Only the names selected: an unselected change keeps the branch's version, an
         // unselected removal stays, and both are published the next time.
         TFiles next = site;
         next["Page1.htm"] = "one, again";
         next["Page2.htm"] = "two, again";
         next.erase("Column1.htm");
         b.WriteSite(next);
         TGitPublisher publisher(b.Settings);
         publisher.Selected = std::set<std::string>{"Page1.htm"};
         EXPECT_EQ(publisher.Publish(b.Site.Path()).Message,
                   "Publish from Corvane: 1 changed, 0 removed");
         EXPECT_EQ(b.Branch().at("Page1.htm"), "one, again");
         EXPECT_EQ(b.Branch().at("Page2.htm"), Site.at("Page2.htm"));
         EXPECT_EQ(b.Branch().count("Column1.htm"), 1u);
         const TGitResult rest = b.Publish();
         EXPECT_EQ(rest.Message, "Publish from Corvane: 1 changed, 1 removed");
         EXPECT_EQ(rest.Kept, std::vector<std::string>{});
         EXPECT_EQ(b.Branch().at("Page2.htm"), "two, again");
     }},
    {"a connection lost in the middle of the fetch", "ssh",
     [](TGitBench& b) {
         b.WriteSite({{"big.bin", RandomBytes(200000)}});
         b.Publish();
         std::filesystem::remove_all(b.Settings.CacheFolder);
         static_cast<const TSshGitServer&>(b.Server).ForceCommand(
             "eval \\\"$SSH_ORIGINAL_COMMAND\\\" | dd bs=1 count=4000 status=none");
         const TTransportError e = b.Failure();
         EXPECT_EQ(e.Kind(), TTransportFailure::ConnectionLost) << e.what();
         EXPECT_EQ(e.Reason(), "The connection to 127.0.0.1 was lost.") << e.what();
         static_cast<const TSshGitServer&>(b.Server).ForceCommand(TSshGitServer::GitShell);
     }},
    {"a branch of another name, and the branches listed", "",
     [](TGitBench& b) {
         b.Settings.Branch = "pages";
         b.WriteSite(Site);
         b.Publish();
         EXPECT_EQ(WithoutManifest(b.Branch("pages")), Site);
         TGitPublisher publisher(b.Settings);
         EXPECT_EQ(publisher.Branches(), std::vector<std::string>{"pages"});
     }},
    {"a file where the site's folder is to be", "",
     [](TGitBench& b) {
         b.CommitAsSomeoneElse({{"docs", "a file"}});
         b.Settings.Folder = "docs";
         b.WriteSite(Site);
         EXPECT_EQ(b.Failure().Reason(),
                   "The branch holds a file docs where the site's folder is to be; it is left "
                   "as it is.");
     }},
    {"a branch name Git does not allow is refused before anything is sent", "file",
     [](TGitBench& b) {
         b.WriteSite(Site);
         for (const char* name : {"a b", "../x", "HEAD", "x:refs/heads/main", "-f"}) {
             b.Settings.Branch = name;
             EXPECT_EQ(b.Failure().Reason(),
                       "The branch name \"" + std::string(name) + "\" is not one Git allows.");
         }
         EXPECT_EQ(RunGit({"--git-dir", b.Bare, "for-each-ref"}), "");
     }},
    {"a missing repository", "",
     [](TGitBench& b) {
         b.Settings.Repository = b.Server.Address("missing.git");
         b.WriteSite(Site);
         const TTransportError e = b.Failure();
         EXPECT_EQ(e.Reason(), "There is no Git repository at " + b.Settings.Repository + ".")
             << e.what();
     }},
    {"a wrong token", "http",
     [](TGitBench& b) {
         b.Settings.Token = "wrong";
         b.WriteSite(Site);
         const TTransportError e = b.Failure();
         EXPECT_EQ(e.Kind(), TTransportFailure::LoginRefused) << e.what();
         EXPECT_EQ(e.Reason(), "The server refused the user name tester or its token.");
     }},
    {"a token goes over http:// to this machine alone", "http",
     [](TGitBench& b) {
         // 0.0.0.0 is no loopback address, yet reaches this machine alone: nothing leaves it
         // even where the rule would fail.
         b.WriteSite(Site);
         TGitSettings settings = b.Settings;
         settings.Repository.replace(settings.Repository.find("127.0.0.1"), 9, "0.0.0.0");
         std::string reason;
         try {
             TGitPublisher(settings).Publish(b.Site.Path());
         } catch (const TTransportError& e) {
             reason = e.Reason();
         }
         EXPECT_EQ(reason, "The token is not sent to 0.0.0.0 over http://, where anyone on the "
                           "way could read it; give the repository's https:// address instead.");
         EXPECT_EQ(b.Tip(), "");
         settings.Repository.replace(settings.Repository.find("0.0.0.0"), 7, "localhost");
         TGitPublisher(settings).Publish(b.Site.Path());
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
     }},
    {"a server that takes the login and then says nothing", "ssh",
     [](TGitBench& b) {
         const auto& server = static_cast<const TSshGitServer&>(b.Server);
         server.ForceCommand("sleep 20");
         b.WriteSite(Site);
         TGitPublisher publisher(b.Settings);
         publisher.ReadTimeout = 500;
         try {
             publisher.Publish(b.Site.Path());
             ADD_FAILURE() << "published";
         } catch (const TTransportError& e) {
             EXPECT_EQ(e.Kind(), TTransportFailure::NoAnswer) << e.what();
             EXPECT_EQ(e.Reason(), "The server did not answer in time.");
         }
         server.ForceCommand(TSshGitServer::GitShell);
         b.Publish();
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
     }},
    {"an unknown host key, then trusted", "ssh",
     [](TGitBench& b) {
         const std::string known = b.Settings.KnownHostsFile;
         TTempFolder empty;
         b.Settings.KnownHostsFile = empty / "known_hosts";
         b.WriteSite(Site);
         const TTransportError e = b.Failure();
         const std::string fingerprint =
             static_cast<const TSshGitServer&>(b.Server).HostFingerprint();
         EXPECT_EQ(e.Kind(), TTransportFailure::NotTrusted) << e.what();
         EXPECT_EQ(e.Fingerprint(), fingerprint);
         EXPECT_EQ(e.Reason(), "The host key of 127.0.0.1 is unknown (it is not in "
                               "known_hosts); its SHA-256 fingerprint is " +
                                   fingerprint + ".");
         EXPECT_EQ(b.Tip(), "");
         b.Settings.Trusted = fingerprint;
         b.Publish();
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
     }},
    {"the agent's keys, and a key the server does not take", "ssh",
     [](TGitBench& b) {
         TTempFolder home;
         TScopedEnvironment noHome("HOME", home.Path().c_str());
         const std::string other = home / "other_key";
         ASSERT_EQ(
             RunProcess({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other}, "", 20000)
                 .ExitCode,
             0);
         const std::string key = b.Settings.IdentityFile;
         b.WriteSite(Site);
         b.Settings.IdentityFile = home / "none";
         EXPECT_EQ(b.Failure().Reason(),
                   "The key file \"" + (home / "none") + "\" cannot be read.");
         b.Settings.IdentityFile = other;
         const TTransportError e = b.Failure();
         EXPECT_EQ(e.Kind(), TTransportFailure::LoginRefused) << e.what();
         EXPECT_EQ(e.Reason(), "The server refused the SSH keys of " + sshserver::UserName() + ".");
         TSshAgent agent;
         ASSERT_TRUE(agent.Started());
         ASSERT_EQ(agent.Add(key), "");
         TScopedEnvironment socket("SSH_AUTH_SOCK", agent.Socket().c_str());
         b.Settings.IdentityFile.clear();
         b.Publish();
         EXPECT_EQ(WithoutManifest(b.Branch()), Site);
     }},
};

void PlayEveryCase(const TGitServer& server) {
    int number = 0;
    for (const TGitCase& c : Cases) {
        ++number;
        if (*c.Only && std::string(c.Only) != server.Kind())
            continue;
        SCOPED_TRACE(std::string(server.Kind()) + ": " + c.Name);
        TGitBench bench(server, "case" + std::to_string(number));
        try {
            c.Play(bench);
        } catch (const TTransportError& e) {
            ADD_FAILURE() << e.what() << " / " << e.Reason();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

} // namespace

TEST(GitPublish, LocalRepository) {
    TFileGitServer server;
    PlayEveryCase(server);
}

TEST(GitPublish, HttpBackend) {
    THttpGitServer server;
    if (!server.Missing().empty())
        SKIP_WITHOUT_SERVER(server.Missing());
    PlayEveryCase(server);
}

TEST(GitPublish, SshWithGitShell) {
    TSshGitServer server;
    if (!server.Missing().empty())
        SKIP_WITHOUT_SERVER(server.Missing());
    PlayEveryCase(server);
}

// The addresses a project may hold, and those it may not.
TEST(GitPublish, Addresses) {
    struct TCase {
        const char* Address;
        const char* Parts; // "scheme user host port path", or the error's start
    } cases[] = {
        {"https://github.com/ann/site.git", "https  github.com 443 /ann/site.git"},
        {"http://ann@127.0.0.1:8080/site", "http ann 127.0.0.1 8080 /site"},
        {"ssh://git@example.org:2222/srv/site.git", "ssh git example.org 2222 /srv/site.git"},
        {"git@github.com:ann/site.git", "ssh git github.com 22 ann/site.git"},
        {"/srv/git/site.git", "file   0 /srv/git/site.git"},
        {"file:///srv/git/site.git", "file   0 /srv/git/site.git"},
        {"ftp://example.org/x", "The repository address \"ftp://example.org/x\" is not"},
        {"https://example.org:99999/x", "The repository address \"https://example.org:99999/x\" "
                                        "names no valid port"},
        {"", "The repository address \"\" is empty"},
        // A token in the address would be shown in every message and saved in the project.
        {"https://ann:s3cret@example.org/x", "The repository address "
                                             "\"https://ann:s3cret@example.org/x\" holds a "
                                             "password or token"},
    };
    for (const TCase& c : cases) {
        std::string parts;
        try {
            const TGitAddress a = ParseGitAddress(c.Address);
            parts = a.Scheme + " " + a.User + " " + a.Host + " " + std::to_string(a.Port) + " " +
                    a.Path;
        } catch (const TError& e) {
            parts = e.Message();
        }
        EXPECT_EQ(parts.substr(0, std::string(c.Parts).size()), c.Parts) << c.Address;
    }

    // A token goes over http:// only where it never leaves this machine.
    for (const auto& [host, loopback] :
         std::vector<std::pair<std::string, bool>>{{"localhost", true},
                                                   {"LocalHost", true},
                                                   {"127.0.0.1", true},
                                                   {"127.255.0.9", true},
                                                   {"::1", true},
                                                   {"128.0.0.1", false},
                                                   {"::ffff:10.0.0.1", false},
                                                   {"localhost.example.org", false},
                                                   {"", false}})
        EXPECT_EQ(IsLoopbackHost(host), loopback) << host;
    EXPECT_EQ(ClearTextTokenRefusal(ParseGitAddress("https://git.example.org/x")), "");

    // The token is kept under the repository's host and port, for the record's user, else
    // the address's.
    TDPublish record;
    record.PROTOCOL = "Git";
    record.REPOSITORY = " https://ann@git.example.org:8443/ann/site.git ";
    TKeyringKey key = KeyringKeyOf(record);
    EXPECT_EQ(key.Protocol + " " + key.Host + " " + std::to_string(key.Port) + " " + key.User,
              "Git git.example.org 8443 ann");
    record.USER_NAME = "bob";
    EXPECT_EQ(KeyringKeyOf(record).User, "bob");
    const TGitSettings settings = GitSettingsOf(record);
    EXPECT_EQ(settings.Repository, "https://ann@git.example.org:8443/ann/site.git");
    EXPECT_EQ(settings.Branch, "gh-pages");
}

// Without HOME the copy of the branch goes under the account's own home, never /tmp.
TEST(GitPublish, TheCacheWithoutHome) {
    TScopedEnvironment noCache("XDG_CACHE_HOME", nullptr);
    TScopedEnvironment noHome("HOME", nullptr);
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(TGitPublisher::DefaultCacheFolder("file:///x.git", "gh-pages")
                  .rfind(std::string(account->pw_dir) + "/.cache/corvane/git/", 0),
              0u);
}

// known_hosts as OpenSSH writes it: plain, with a port, hashed, patterns, revoked.
TEST(GitPublish, KnownHosts) {
    TTempFolder folder;
    const std::string key("\0\0\0\x0bssh-ed25519key-one", 22);
    const std::string other("\0\0\0\x0bssh-ed25519key-two", 22);
    // base64 of key and other.
    const std::string keyText = "AAAAC3NzaC1lZDI1NTE5a2V5LW9uZQ==";
    const std::string otherText = "AAAAC3NzaC1lZDI1NTE5a2V5LXR3bw==";
    struct TCase {
        const char* Lines;
        const char* Host;
        int Port;
        TKnownHost Expected;
    } cases[] = {
        {"example.org ssh-ed25519 KEY\n", "example.org", 22, TKnownHost::Known},
        {"[example.org]:2222 ssh-ed25519 KEY\n", "example.org", 2222, TKnownHost::Known},
        {"example.org ssh-ed25519 KEY\n", "example.org", 2222, TKnownHost::Unknown},
        {"a.org,*.example.org ssh-ed25519 KEY\n", "www.example.org", 22, TKnownHost::Known},
        {"*.example.org,!www.example.org ssh-ed25519 KEY\n", "www.example.org", 22,
         TKnownHost::Unknown},
        {"example.org ssh-ed25519 OTHER\n", "example.org", 22, TKnownHost::Changed},
        {"# example.org ssh-ed25519 KEY\nexample.org ssh-ed25519 OTHER\nexample.org ssh-ed25519 "
         "KEY\n",
         "example.org", 22, TKnownHost::Known},
        {"@revoked * ssh-ed25519 KEY\nexample.org ssh-ed25519 KEY\n", "example.org", 22,
         TKnownHost::Changed},
        {"example.org ssh-ed25519 KEY\n@revoked * ssh-ed25519 KEY\n", "example.org", 22,
         TKnownHost::Changed},
        {"@cert-authority * ssh-ed25519 KEY\n", "example.org", 22, TKnownHost::Unknown},
        {"example.org ssh-ed25519 not-base64\n", "example.org", 22, TKnownHost::Unknown},
    };
    for (const TCase& c : cases) {
        std::string lines = c.Lines;
        for (const auto& [word, text] : {std::pair{"OTHER", otherText}, {"KEY", keyText}})
            for (std::size_t at; (at = lines.find(word)) != std::string::npos;)
                lines.replace(at, std::string(word).size(), text);
        WriteFileBytes(folder / "known_hosts", lines);
        EXPECT_EQ(CheckKnownHost(folder / "known_hosts", c.Host, c.Port, key), c.Expected)
            << c.Lines << c.Host;
    }
    EXPECT_EQ(CheckKnownHost(folder / "none", "example.org", 22, key), TKnownHost::Unknown);

    // Hashed names, as ssh-keygen -H writes them.
    WriteFileBytes(folder / "known_hosts", "[example.org]:2222 ssh-ed25519 " + keyText + "\n");
    ASSERT_EQ(
        RunProcess({"ssh-keygen", "-q", "-H", "-f", folder / "known_hosts"}, "", 20000).ExitCode,
        0);
    ASSERT_EQ(ReadFileBytes(folder / "known_hosts").rfind("|1|", 0), 0u);
    EXPECT_EQ(CheckKnownHost(folder / "known_hosts", "example.org", 2222, key), TKnownHost::Known);
    EXPECT_EQ(CheckKnownHost(folder / "known_hosts", "example.org", 2222, other),
              TKnownHost::Changed);
    EXPECT_EQ(CheckKnownHost(folder / "known_hosts", "example.org", 22, key), TKnownHost::Unknown);
}

// corvane-cli publish and connect for a project whose PROTOCOL is "Git".
// The registry's Git: its test lists the branches, Compare tells what the commit would change,
// and a publish pushes it; the token is asked for over HTTP(S) alone.
TEST(GitPublish, TheRegistryPublishesIt) {
    const TPublishTarget* target = FindPublishTarget("Git");
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->MakePublisher);
    EXPECT_FALSE(target->MakeTransport);
    EXPECT_TRUE(target->UsesSetting(TTargetSetting::Repository));
    EXPECT_FALSE(target->UsesSetting(TTargetSetting::Host));

    TFileGitServer server;
    server.MakeRepository("site.git");
    TTempFolder folder, site;
    WriteFileBytes(site / "Index.htm", "<p>home</p>");
    TScopedEnvironment cache("XDG_CACHE_HOME", (folder / "cache").c_str());
    TDPublish record;
    record.PROTOCOL = "Git";
    record.BRANCH = "pages";
    record.AUTHOR_NAME = "Ann";
    const auto publisherFor = [&](const std::string& repository) {
        record.REPOSITORY = repository;
        return target->MakePublisher(record, TransportSettingsOf(record, 10000));
    };

    TConnectionReport report = publisherFor(server.Address("site.git"))->Test();
    EXPECT_TRUE(report.Works);
    EXPECT_EQ(report.Lines.at(1), "Branches: none (an empty repository)");
    EXPECT_EQ(report.Lines.at(2),
              "The branch pages is not there yet; the first publish starts it.");
    report = publisherFor(server.Address("none.git"))->Test();
    EXPECT_FALSE(report.Works);
    EXPECT_NE(report.Lines.at(0).find(": fails. "), std::string::npos) << report.Lines.at(0);

    std::unique_ptr<TSitePublisher> publisher = publisherFor(server.Address("site.git"));
    const TSiteChanges changes = publisher->Compare(site.Path()).value();
    ASSERT_EQ(changes.Changes.size(), 1u);
    EXPECT_EQ(changes.Changes[0].Name + " " + changes.Changes[0].Kind, "Index.htm New");
    std::vector<int> progress;
    const TPublisherTotals totals =
        publisher->Publish(site.Path(), nullptr, [&](int percent) { progress.push_back(percent); });
    EXPECT_TRUE(totals.Succeeded) << totals.Error;
    EXPECT_EQ(totals.Uploaded, 1);
    EXPECT_EQ(totals.Summary.rfind("Publish from Corvane: ", 0), 0u) << totals.Summary;
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(publisher->Compare(site.Path()).value().Changes.empty());
    report = publisher->Test();
    EXPECT_EQ(report.Lines.at(1), "Branches: pages");
    EXPECT_EQ(report.Lines.at(2), "The branch pages is there.");

    // No repository: the run's message names what is missing.
    record.REPOSITORY = " ";
    EXPECT_THROW(target->MakePublisher(record, TransportSettingsOf(record, 10000)), TError);
    // A token is kept and asked for only for HTTP(S).
    record.REPOSITORY = "ssh://git@git.example.org/site.git";
    EXPECT_EQ(KeyringKeyOf(record).User, "");
    record.REPOSITORY = "https://ann@git.example.org/site.git";
    EXPECT_EQ(KeyringKeyOf(record).User, "ann");
}

TEST(GitPublish, CommandLine) {
    const char* cli = std::getenv("CORVANE_CLI");
    if (!cli || !*cli)
        GTEST_SKIP() << "CORVANE_CLI is not set";
    TFileGitServer server;
    const std::string bare = server.MakeRepository("site.git");
    TTempFolder folder;
    const std::string project = folder / "Sample";
    std::filesystem::copy(SourceFolder() + "/examples/Sample", project,
                          std::filesystem::copy_options::recursive);
    std::string document = ReadFileBytes(project + "/Default.Pro");
    const std::size_t end = document.find("</PUBLISH>");
    ASSERT_NE(end, std::string::npos);
    const std::size_t protocol = document.find("<PROTOCOL>");
    if (protocol != std::string::npos && protocol < end)
        document.erase(protocol, document.find("</PROTOCOL>") + 11 - protocol);
    document.insert(document.find("</PUBLISH>"),
                    "<PROTOCOL>Git</PROTOCOL><REPOSITORY>" + bare +
                        "</REPOSITORY><BRANCH>pages</BRANCH><AUTHOR_NAME>Ann</AUTHOR_NAME>");
    WriteFileBytes(project + "/Default.Pro", document);
    TScopedEnvironment cache("XDG_CACHE_HOME", (folder / "cache").c_str());

    TProcessResult connect = RunProcess({cli, "connect", project}, "", 60000);
    EXPECT_EQ(connect.ExitCode, 0) << connect.Err;
    EXPECT_NE(connect.Out.find("The branch pages is not there yet"), std::string::npos);
    TProcessResult dry = RunProcess({cli, "publish", project, "--dry-run"}, "", 120000);
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("  New      Index.htm\n"), std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("(nothing published: --dry-run)"), std::string::npos) << dry.Out;
    bool missing = false;
    RunGit({"--git-dir", bare, "rev-parse", "--verify", "-q", "pages"}, &missing);
    EXPECT_TRUE(missing);
    TProcessResult publish = RunProcess({cli, "publish", project, "--yes"}, "", 120000);
    EXPECT_EQ(publish.ExitCode, 0) << publish.Err;
    EXPECT_EQ(publish.Out.rfind("Publish from Corvane: ", 0), 0u) << publish.Out;
    // Off a terminal each step is one line, not one each time the push reports it.
    std::istringstream steps(publish.Err);
    std::string step, before;
    while (std::getline(steps, step)) {
        EXPECT_NE(step, before) << publish.Err;
        before = step;
    }
    TProcessResult again = RunProcess({cli, "publish", project, "--yes", "--no-build"}, "", 120000);
    EXPECT_EQ(again.Out, "Nothing to publish\n") << again.Err;
}

// A server that takes the connection and never says a word, and one that says it speaks SSH
// and then says nothing more: each ends at the read time-out, and Cancel ends any wait. A
// publish still under way after ten seconds is cancelled, which fails its case.
TEST(GitPublish, SilentServer) {
    struct TListener {
        int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::string Port;
        TListener() {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            EXPECT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            EXPECT_EQ(::listen(Socket, 8), 0);
            EXPECT_EQ(::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
            Port = std::to_string(ntohs(address.sin_port));
        }
        ~TListener() { ::close(Socket); }
        TListener(const TListener&) = delete;
        TListener& operator=(const TListener&) = delete;
    } silent, banner;
    // The second greets each connection as an SSH server does, then falls silent.
    std::atomic<bool> stop{false};
    std::thread greeter([&] {
        std::vector<int> open;
        while (!stop) {
            pollfd entry{banner.Socket, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(banner.Socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const char greeting[] = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";
            EXPECT_GT(::send(fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL), 0);
            open.push_back(fd);
        }
        for (int fd : open)
            ::close(fd);
    });
    TTempFolder folder;
    WriteFileBytes(folder / "index.htm", "home");

    struct TCase {
        std::string Repository;
        int ReadTimeout;
        bool Cancel;
        TTransportFailure Expected;
    } cases[] = {
        {"http://127.0.0.1:" + silent.Port + "/site.git", 300, false, TTransportFailure::NoAnswer},
        {"http://127.0.0.1:" + silent.Port + "/site.git", 0, true, TTransportFailure::Cancelled},
        {"ssh://git@127.0.0.1:" + silent.Port + "/site.git", 0, true, TTransportFailure::Cancelled},
        {"ssh://git@127.0.0.1:" + silent.Port + "/site.git", 300, false,
         TTransportFailure::NoAnswer},
        {"ssh://git@127.0.0.1:" + banner.Port + "/site.git", 300, false,
         TTransportFailure::NoAnswer},
        {"ssh://git@127.0.0.1:" + banner.Port + "/site.git", 0, true, TTransportFailure::Cancelled},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Repository);
        TGitSettings settings;
        settings.Repository = c.Repository;
        settings.CacheFolder = folder / "cache.git";
        TGitPublisher publisher(settings);
        publisher.ReadTimeout = c.ReadTimeout;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread canceller([&] {
            std::unique_lock lock(mutex);
            ended.wait_for(lock, std::chrono::milliseconds(c.Cancel ? 300 : 10000),
                           [&] { return done; });
            if (!done)
                publisher.Cancel();
        });
        try {
            publisher.Publish(folder.Path());
            ADD_FAILURE() << "published";
        } catch (const TTransportError& e) {
            EXPECT_EQ(e.Kind(), c.Expected) << e.what();
            if (c.Expected == TTransportFailure::NoAnswer) {
                EXPECT_EQ(e.Reason(), "The server did not answer in time.");
            }
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
        canceller.join();
    }
    stop = true;
    greeter.join();
}
