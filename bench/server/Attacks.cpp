// quartet-server-attacks: what a determined stranger tries, the server's answer, and what it
// costs the server (RSS, CPU) and other users (p99 of their reads) beside a quiet run.
// QUARTET_SERVER_BINARY runs another build, to compare two in one session.
#include <signal.h>
#include <sys/wait.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Agent.hpp"
#include "Scenarios.hpp"
#include "Stats.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using bench::Agent;
using bench::Clock;
using nlohmann::json;

// A /proc/<pid>/status field in MiB ("VmRSS", "VmHWM").
double StatusMiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    return 0;
}

// One signed-in user reading its own document in a loop until `stop`: its latencies.
bench::Samples VictimReads(bench::Rig& rig, unsigned short port, const std::atomic<bool>& stop) {
    Agent victim(rig.Io(), port);
    bench::Samples s;
    if (!victim.Connect()) return s;
    std::string uid = victim.SignIn();
    while (!stop) {
        auto t0 = Clock::now();
        victim.Call({{"op", "get"}, {"path", "users/" + uid}});
        s.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return s;
}

// Runs `attack` while a victim reads, after a quiet second of the victim alone; prints the
// victim's p99 both ways and the server's RSS and CPU.
template <class Attack>
void Measure(const char* name, bench::Rig& rig, testsupport::ServerProcess& server,
             Attack&& attack) {
    std::atomic<bool> stop{false};
    auto quiet =
        std::async(std::launch::async, [&] { return VictimReads(rig, server.Port(), stop); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    auto baseline = quiet.get();
    stop = false;
    double rssBefore = StatusMiB(server.Pid(), "VmRSS"), cpuBefore = server.CpuSeconds();
    auto during =
        std::async(std::launch::async, [&] { return VictimReads(rig, server.Port(), stop); });
    auto t0 = Clock::now();
    std::string answer = attack();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    auto loaded = during.get();
    std::printf("== %s\n   answer: %s\n", name, answer.c_str());
    std::printf("   RSS %.0f -> %.0f MiB (peak %.0f), CPU %.2f s over %.2f s\n", rssBefore,
                StatusMiB(server.Pid(), "VmRSS"), StatusMiB(server.Pid(), "VmHWM"),
                server.CpuSeconds() - cpuBefore, seconds);
    std::printf("   other user's read p99: %.1f ms quiet, %.1f ms during (x%.1f)\n",
                baseline.Percentile(99) / 1000, loaded.Percentile(99) / 1000,
                loaded.Percentile(99) / std::max(1.0, baseline.Percentile(99)));
}

std::string Codes(std::vector<std::future<json>>& answers) {
    std::map<std::string, int> codes;
    for (auto& a : answers) {
        auto r = a.get();
        ++codes[r.value("ok", false) ? "ok" : r["error"].value("code", "?")];
    }
    std::string out;
    for (const auto& [code, n] : codes) out += code + " " + std::to_string(n) + "  ";
    return out;
}

std::string MetricLabels(bench::Rig& rig, unsigned short port) {
    Agent a(rig.Io(), port);
    a.Connect();
    std::vector<std::future<json>> answers;
    for (int i = 0; i < 300; ++i)
        answers.push_back(
            a.Request({{"op", "social." + std::to_string(i) + std::string(900000, 'x')}}));
    return Codes(answers) + "(300 made-up ops of 900 KB names)";
}

std::string NameFanOut(bench::Rig& rig, unsigned short port) {
    Agent owner(rig.Io(), port);
    owner.Connect();
    std::string uid = owner.SignIn();
    std::vector<std::unique_ptr<Agent>> listeners;
    std::atomic<int> got{0};
    for (int i = 0; i < 400; ++i) {
        listeners.push_back(std::make_unique<Agent>(rig.Io(), port));
        listeners.back()->OnPush([&](const json& p, Clock::time_point) {
            if (p.contains("data") && p["data"].contains("Name")) ++got;
        });
        listeners.back()->Connect();
        listeners.back()->SignIn();
        listeners.back()->Call({{"op", "listen"}, {"path", "users/" + uid}});
    }
    auto r = owner.Call(
        {{"op", "set"}, {"path", "users/" + uid}, {"data", {{"Name", std::string(1000000, 'n')}}}});
    for (int i = 0; i < 500 && got < 400; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string(r.value("ok", false) ? "write ok" : "write refused") + ", " +
           std::to_string(got.load()) + " of 400 listeners got the 1 MB Name";
}

std::string ReadFlood(bench::Rig& rig, unsigned short port) {
    std::vector<std::unique_ptr<Agent>> flooders;
    std::vector<std::future<json>> answers;
    for (int c = 0; c < 4; ++c) {
        flooders.push_back(std::make_unique<Agent>(rig.Io(), port));
        flooders.back()->Connect();
        flooders.back()->SignIn();
    }
    auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
        for (auto& f : flooders)
            answers.push_back(f->Request({{"op", "query"}, {"path", "users"}}));
        if (answers.size() % 200 == 0) answers.back().wait();
    }
    return Codes(answers) + "(4 connections of queries for 3 s)";
}

std::string Guesses(bench::Rig& rig, unsigned short port) {
    Agent a(rig.Io(), port);
    a.Connect();
    a.Call({{"op", "social.signUp"},
            {"handle", "target"},
            {"name", "T"},
            {"password", "correct horse"}});
    std::vector<std::future<json>> answers;
    for (int i = 0; i < 60; ++i)
        answers.push_back(a.Request({{"op", "social.login"},
                                     {"handle", i % 2 ? "TARGET" : "target"},
                                     {"password", "wrong guess " + std::to_string(i)}}));
    return Codes(answers) + "(60 guesses at once, two spellings)";
}

std::string HashQueue(bench::Rig& rig, unsigned short port) {
    Agent flood(rig.Io(), port), honest(rig.Io(), port);
    flood.Connect();
    honest.Connect();
    honest.Call({{"op", "social.signUp"},
                 {"handle", "honest"},
                 {"name", "H"},
                 {"password", "correct horse"}});
    std::vector<std::future<json>> answers;
    for (int i = 0; i < 300; ++i)
        answers.push_back(flood.Request({{"op", "social.login"},
                                         {"handle", "nobody" + std::to_string(i)},
                                         {"password", "wrong guess"}}));
    auto t0 = Clock::now();
    auto r =
        honest.Call({{"op", "social.login"}, {"handle", "honest"}, {"password", "correct horse"}});
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    char line[128];
    std::snprintf(line, sizeof line, "honest log-in %s after %.0f ms; flood: ",
                  r.value("ok", false) ? "ok" : r["error"].value("code", "?").c_str(), ms);
    return line + Codes(answers);
}

std::string UnsignedSlots(bench::Rig& rig, unsigned short port) {
    std::vector<std::unique_ptr<Agent>> idle;
    int admitted = 0;
    for (int i = 0; i < 3000; ++i) {
        idle.push_back(std::make_unique<Agent>(rig.Io(), port));
        admitted += idle.back()->Connect();
    }
    Agent late(rig.Io(), port);
    bool lateIn = late.Connect() && !late.SignIn().empty();
    return std::to_string(admitted) +
           " of 3000 idle unsigned WebSockets admitted; a user after them " +
           (lateIn ? "signs in" : "is shut out");
}

std::string StolenSession(unsigned short port) {
    testsupport::WsTestClient owner(port), thief(port);
    auto session = owner.Call({{"op", "auth.anonymous"}});
    thief.Call({{"op", "auth.resume"}, {"token", session["token"]}});
    owner.Call({{"op", "auth.signOut"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!thief.Open()) return "the thief's connection was closed";
    auto r = thief.Call({{"op", "set"},
                         {"path", "users/" + session["uid"].get<std::string>()},
                         {"data", {{"Name", "stolen"}}}});
    return "the thief's connection stays open; its write answers " + testsupport::ResultCode(r);
}

std::string Invitations(bench::Rig& rig, unsigned short port) {
    Agent victim(rig.Io(), port);
    victim.Connect();
    std::string uid = victim.SignIn();
    int stored = 0;
    for (int s = 0; s < 34; ++s) {
        Agent stranger(rig.Io(), port);
        stranger.Connect();
        stranger.SignIn();
        for (int i = 0; i < 60; ++i) {
            auto room = stranger.Call({{"op", "add"},
                                       {"path", "allPlayRooms"},
                                       {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}}}});
            if (!room.value("ok", false)) break;
            auto r = stranger.Call(
                {{"op", "set"},
                 {"path", "users/" + uid + "/myRooms/" + room["docId"].get<std::string>()},
                 {"data", {{"Timestamp", 1}, {"Challenge", true}}}});
            stored += r.value("ok", false);
        }
    }
    auto own = victim.Call({{"op", "add"},
                            {"path", "allPlayRooms"},
                            {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}}}});
    return std::to_string(stored) + " invitations stored for the victim; its own new room: " +
           (own.value("ok", false) ? std::string("ok") : own["error"].value("code", "?"));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"quartet-server against a determined stranger"};
    CLI11_PARSE(app, argc, argv);
    testsupport::TempDir dir;
    // One loopback address plays many strangers, so the per-address limits that would stop
    // the flood at the door are lifted where the attack aims past them.
    std::vector<std::string> many{
        "--max-connections-per-address", "100000", "--rate-sign-ups", "0",
        "--rate-sign-ups-hourly",        "0",      "--rate-log-ins",  "0"};
    bench::Rig rig;
    {
        testsupport::ServerProcess server("sqlite:" + (dir.Path() / "a.db").string(),
                                          dir.Path() / "secret", 0, many);
        Measure("metric labels of made-up op names", rig, server,
                [&] { return MetricLabels(rig, server.Port()); });
        Measure("a 1 MB Name to 400 listeners", rig, server,
                [&] { return NameFanOut(rig, server.Port()); });
        Measure("read flood", rig, server, [&] { return ReadFlood(rig, server.Port()); });
        Measure("password guesses", rig, server, [&] { return Guesses(rig, server.Port()); });
        Measure("hashing queue", rig, server, [&] { return HashQueue(rig, server.Port()); });
        Measure("stolen session", rig, server, [&] { return StolenSession(server.Port()); });
        Measure("invitations from 34 strangers", rig, server,
                [&] { return Invitations(rig, server.Port()); });
        Measure("idle unsigned WebSockets", rig, server,
                [&] { return UnsignedSlots(rig, server.Port()); });
    }
    return 0;
}
