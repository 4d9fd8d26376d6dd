// korva-shell: runs a script or module file with the engine, for
// conformance and speed work.
//
//   korva-shell [--module] [--strict] [--gc-every-safepoint] [--include FILE]... [--] FILE
//
// Included files run first, each as a classic script of the same realm;
// then FILE runs as a classic script (with "use strict"; put in front of
// it under --strict) or as a module, and the promise jobs run until none is
// left. --gc-every-safepoint collects at every interpreter safepoint. The global object has "print"
// (its arguments' strings joined by one space on standard output, one line each call) and "$262"
// (createRealm, detachArrayBuffer, evalScript, gc, global). An uncaught error is written to
// standard error as "Name: message". Exit status: 0 completed, 1 an uncaught error, 2 FILE did not
// parse or failed an early check, 3 a module's requests did not load or link, 4 an included file
// failed, 5 a bad command line or an unreadable file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "korva/korva_vm/script/script.h"
#include "tools/korva_shell/shell_host.h"

namespace {

constexpr int kExitUncaught = 1;
constexpr int kExitParse = 2;
constexpr int kExitResolution = 3;
constexpr int kExitHarness = 4;
constexpr int kExitUsage = 5;

int usage(const std::string& why) {
    std::cerr << "korva-shell: " << why
              << "\nusage: korva-shell [--module] [--strict] [--gc-every-safepoint] [--include "
                 "FILE]... [--] FILE\n";
    return kExitUsage;
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool module = false, strict = false, gc_every_safepoint = false;
    std::vector<std::string> includes;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--module")
            module = true;
        else if (a == "--strict")
            strict = true;
        else if (a == "--gc-every-safepoint")
            gc_every_safepoint = true;
        else if (a == "--include") {
            if (i + 1 >= argc) return usage("--include needs a file");
            includes.push_back(argv[++i]);
        } else if (a == "--") {
            if (i + 2 != argc) return usage("one file after --");
            file = argv[++i];
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else {
            if (!file.empty()) return usage("one file to run");
            file = a;
        }
    }
    if (file.empty()) return usage("no file to run");
    if (module && strict) return usage("--strict is for scripts; modules are strict already");

    korva::shell::ShellHost host([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    if (gc_every_safepoint) host.collect_at_every_safepoint();
    korva::Agent& agent = host.agent();
    const uint32_t realm = host.create_shell_realm();
    const auto report = [&](korva::Value thrown, int status) {
        std::fflush(stdout);
        std::cerr << korva::shell::one_line(host.uncaught_error_text(thrown)) << std::endl;
        return status;
    };

    for (const std::string& path : includes) {
        std::string source;
        if (!read_file(path, source)) return usage("cannot read " + path);
        auto r = korva::script::run_script(agent, realm, source);
        if (!r) return report(r.error().value, kExitHarness);
    }

    std::string source;
    if (!read_file(file, source)) return usage("cannot read " + file);
    {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
        host.set_script_folder(folder.string());
    }
    if (module) {
        using Outcome = korva::shell::ShellHost::ModuleOutcome;
        const korva::shell::ShellHost::ModuleRun run = host.run_module_file(file, realm);
        if (run.outcome == Outcome::Completed) return 0;
        const int status = run.outcome == Outcome::Parse        ? kExitParse
                           : run.outcome == Outcome::Resolution ? kExitResolution
                                                                : kExitUncaught;
        if (run.error.is_empty()) {
            std::cerr << korva::shell::one_line(run.text) << std::endl;
            return status;
        }
        return report(run.error, status);
    }
    if (strict) source = "\"use strict\";\n" + source;
    auto compiled = korva::script::compile_script(
        agent, std::make_shared<const std::string>(std::move(source)), realm);
    if (!compiled) {
        std::cerr << korva::shell::one_line(korva::script::syntax_error_text(compiled.error()))
                  << std::endl;
        return kExitParse;
    }
    auto completion = korva::script::script_evaluation(agent, *compiled);
    if (!completion) return report(completion.error().value, kExitUncaught);
    auto jobs = host.run_jobs();
    if (!jobs) return report(jobs.error().value, kExitUncaught);
    return 0;
}
