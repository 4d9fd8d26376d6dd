#pragma once
// The engine's command-line host: an agent with the object model, the
// interpreter and the collector installed, realms that carry the host's
// globals ("print" and "$262"), the promise-job queue run to completion,
// and the text of an uncaught error.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/module.h"

namespace korva::shell {

class ShellHost {
  public:
    // `print` hands each printed line (without its line break) to `out`.
    explicit ShellHost(std::function<void(std::string_view)> out);
    ShellHost(const ShellHost&) = delete;
    ShellHost& operator=(const ShellHost&) = delete;

    Agent& agent() { return *agent_; }

    // From now on the collector runs at every interpreter safepoint, not
    // only when the allowance is used up (a stress mode that makes any
    // index kept across a safepoint without a root show at once).
    void collect_at_every_safepoint();

    // A new realm whose global object has "print" and "$262" (writable,
    // not enumerable, configurable). Answers the realm handle.
    uint32_t create_shell_realm();
    // The "$262" object of a realm made by `create_shell_realm`.
    Value host_object(uint32_t realm);

    // Runs queued jobs, and the jobs they queue, until none is left; the
    // first job that throws ends the run with its error, and the jobs
    // after it stay queued.
    JsResult<> run_jobs();
    size_t queued_jobs() const { return jobs_.size(); }

    // "Name: message" of a thrown value: the error's "name" and "message"
    // (just the name when the message is empty); the string conversion of
    // anything else.
    std::string uncaught_error_text(Value thrown);

    // Runs a module file and the modules it imports ("./x" names a file
    // beside the importing one): loading, linking, evaluation and the jobs
    // until none is left. `error` is the thrown value, or empty with a
    // message in `text`.
    enum class ModuleOutcome : uint8_t { Completed, Parse, Resolution, Uncaught };
    struct ModuleRun {
        ModuleOutcome outcome = ModuleOutcome::Completed;
        Value error = Value::empty();
        std::string text;
    };
    ModuleRun run_module_file(const std::string& path, uint32_t realm);
    // Where a script's dynamic import looks for "./x": the folder of the
    // file being run.
    void set_script_folder(std::string folder) { script_folder_ = std::move(folder); }

    // Called by the host's builtins and the module loader.
    void print_line(std::string_view line) { out_(line); }
    void enqueue(const Job& job) { jobs_.push_back(job); }

    // The module of a file (compiled once per path), or the error of
    // reading or compiling it.
    struct ModuleFile {
        uint32_t module = 0;
        Value error = Value::empty();  // a SyntaxError or TypeError
        std::string text;              // the error's text
    };
    ModuleFile module_for_path(const std::string& path, uint32_t realm);
    const std::string& script_folder() const { return script_folder_; }

  private:
    std::unique_ptr<Agent> agent_;
    ModuleLoaderHooks loader_;
    std::map<std::string, uint32_t> modules_by_path_;
    std::string script_folder_ = ".";
    uint32_t first_realm_ = 0;
    std::function<void(std::string_view)> out_;
    std::deque<Job> jobs_;
};

// The host of a running agent (its hooks' data).
ShellHost& host_of(Agent& agent);

// An error text as the one line the shell writes: line terminators (LF, CR,
// U+2028, U+2029) in it are written as the escapes \n, \r, \u2028 and
// \u2029.
std::string one_line(std::string_view text);

}  // namespace korva::shell
