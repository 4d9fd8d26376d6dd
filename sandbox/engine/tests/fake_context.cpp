/*
 * Stands in for the script engine and the engine's host, so tests can drive the engine without an
 * interpreter. Contexts made by one factory share a FakeBundle, whose fields choose the outcome of
 * each run and whose call log a test can read or wait on. Scripts are matched by their source
 * text, and the C++ function paired with that text runs instead. In fixture mode "boot" turns the
 * HTML into node operations and queued scripts, later scripts and jobs add changes, and "endTick"
 * sends them through "__host" as one batch. RecordingHost writes what reaches it as text lines,
 * and make_platform supplies real or hand-moved clocks.
 */
#include "fake_context.h"

#include <ctime>
#include <limits>

#include "sandbox/json/json.h"

namespace sandbox::engine::testing {

namespace {

// run_script takes a source with exactly this beginning and end for a query, so both must stay
// equal, character for character, to the wrapper put around queried expressions. Otherwise the
// query falls through and is handled as a widget script.
const std::string kQueryHead = "try { String(";
const std::string kQueryTail = ") } catch (e) { 'THREW ' + e }";

double real_steady() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
// Counts only the calling thread's CPU time, so sleeping or work on other threads doesn't advance
// it.
double real_cpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of ` name=` in a tag's attribute text, quoted or not.
std::optional<std::string> attribute(const std::string& attrs, const std::string& name) {
    for (size_t at = attrs.find(name + "="); at != std::string::npos;
         at = attrs.find(name + "=", at + 1)) {
        // A match counts only after a space or tab, so a longer name that ends the same way is
        // passed over. With ` data-id="a" id="b"` and "id", the first hit follows '-' and is
        // skipped, and the second gives b.
        if (at == 0 || (attrs[at - 1] != ' ' && attrs[at - 1] != '\t')) continue;
        size_t v = at + name.size() + 1;
        char quote = v < attrs.size() && (attrs[v] == '"' || attrs[v] == '\'') ? attrs[v] : 0;
        if (quote) ++v;
        size_t e = v;
        // A quoted value runs to the matching quote and may hold spaces; an unquoted one stops at
        // a space or '>'. An empty value returns an empty string, distinct from the nullopt of an
        // absent attribute.
        while (e < attrs.size() && (quote ? attrs[e] != quote : attrs[e] != ' ' && attrs[e] != '>'))
            ++e;
        return attrs.substr(v, e - v);
    }
    return std::nullopt;
}

struct ElementTag {
    std::string tag, id;
};
// Every start tag that carries an id, in order.
std::vector<ElementTag> elements_with_id(const std::string& html) {
    std::vector<ElementTag> out;
    for (size_t lt = html.find('<'); lt != std::string::npos; lt = html.find('<', lt + 1)) {
        size_t n = lt + 1;
        // Passes over end tags, comment openers and the doctype, where '<' is followed by '/' or
        // '!'.
        if (n >= html.size() || !is_letter(html[n])) continue;
        size_t end_name = n;
        while (end_name < html.size() && (is_letter(html[end_name]) || html[end_name] == '-' ||
                                          (html[end_name] >= '0' && html[end_name] <= '9')))
            ++end_name;
        size_t gt = html.find('>', end_name);
        // With no '>' left, no later tag can be complete either, so the scan ends.
        if (gt == std::string::npos) break;
        std::string attrs = html.substr(end_name, gt - end_name);
        if (auto id = attribute(attrs, "id")) {
            std::string tag = html.substr(n, end_name - n);
            for (char& c : tag)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            out.push_back({tag, *id});
        }
    }
    return out;
}

struct InlineScript {
    std::string attributes, code;
};
std::vector<InlineScript> inline_scripts(const std::string& html) {
    std::vector<InlineScript> out;
    for (size_t at = html.find("<script"); at != std::string::npos;
         at = html.find("<script", at + 1)) {
        size_t gt = html.find('>', at);
        size_t close = gt == std::string::npos ? gt : html.find("</script>", gt);
        if (close == std::string::npos) break;
        // 7 is the length of "<script". For `<script type="module">x</script>`, gt is 21 and close
        // is 23, giving the 14 characters ` type="module"` and the code "x". The leading space is
        // kept because attribute() needs it before the name.
        out.push_back({html.substr(at + 7, gt - at - 7), html.substr(gt + 1, close - gt - 1)});
    }
    return out;
}

}  // namespace

// Compares whole lines, and looks at the log before it sleeps, so a call recorded earlier also
// satisfies it. Returns false if the line is still absent at the timeout.
bool FakeBundle::wait_call(const std::string& line, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock);
    return cond.wait_for(g, timeout, [&] {
        for (const auto& l : calls_)
            if (l == line) return true;
        return false;
    });
}

JsContextFactory FakeBundle::factory(std::shared_ptr<FakeBundle> self) {
    // The lambda holds a shared_ptr, so the bundle lives as long as the factory or a context does.
    // A creation failure returns before either counter moves; contexts_alive is lowered again by
    // the context's destructor.
    return [self](uint32_t, std::shared_ptr<helper_ffi::HostPlatform> platform)
               -> std::expected<std::unique_ptr<JsContext>, std::string> {
        if (self->create_failure) return std::unexpected(*self->create_failure);
        ++self->contexts_made;
        ++self->contexts_alive;
        return std::make_unique<FakeContext>(self, std::move(platform));
    };
}

FakeContext::FakeContext(std::shared_ptr<FakeBundle> bundle,
                         std::shared_ptr<helper_ffi::HostPlatform> platform)
    : bundle_(std::move(bundle)), platform_(std::move(platform)) {}

std::optional<std::string> FakeContext::register_host_function(std::string_view name,
                                                               HostFunction function) {
    // Only this one name can be made to fail, and it then stays out of both host_functions_ and
    // globals_.
    if (name == "__hostBinary" && bundle_->register_failure) return bundle_->register_failure;
    host_functions_[std::string(name)] = std::move(function);
    globals_.insert(std::string(name));
    return std::nullopt;
}

bool FakeContext::interrupted() {
    Watchdog& w = *watchdog_;
    // A requested stop interrupts without setting `fired`, so the two causes can be told apart
    // afterwards.
    if (w.stop_request) return true;
    double steady = platform_->steady_seconds();
    double cpu = platform_->thread_cpu_seconds();
    // Deadlines are exclusive: with wall_deadline at 1000.0, a steady clock of 1000.0 goes on and
    // 1000.1 interrupts. An infinite cpu_deadline means no CPU limit.
    if (steady > w.wall_deadline ||
        (w.cpu_deadline < std::numeric_limits<double>::infinity() && cpu > w.cpu_deadline)) {
        w.fired = true;
        return true;
    }
    return false;
}

RunResult FakeContext::spin() {
    // volatile keeps the compiler from dropping the loop, so real CPU time is spent between polls.
    // Under ManualClocks time stands still, and the spin lasts until the test moves a clock past
    // its deadline or a stop is requested.
    volatile uint64_t work = 0;
    while (!interrupted())
        for (int i = 0; i < 2048; ++i) work = work + 1;
    return RunResult::failure("InternalError: interrupted", true);
}

HostReturn FakeContext::host(std::string_view name, std::string_view payload) {
    // Every call goes through the one "__host" function, with the name as its first argument. The
    // lookup uses host_functions_, not globals_, so it still works after the clean-up has erased
    // the global.
    auto it = host_functions_.find("__host");
    if (it == host_functions_.end()) return HostReturn::undefined();
    return it->second({std::string(name), std::string(payload)});
}

JsContext::BundleRun FakeContext::run_bundle(std::string_view, std::string_view name) {
    bundle_->record("bundle " + std::string(name));
    // Runs before the other switches so that it can, for example, move the clocks past a deadline
    // before spin() starts polling.
    if (bundle_->while_bundle_runs) bundle_->while_bundle_runs();
    if (bundle_->bundle_loops) return BundleRun{spin(), false};
    // Only raises the flag; the evaluation still finishes with its normal result, and it is up to
    // the caller to notice the request.
    if (bundle_->bundle_asks_stop) watchdog_->stop_request = true;
    if (bundle_->bundle_result) return BundleRun{*bundle_->bundle_result, false};
    // Reached only when no error was set, so a failed bundle leaves no dispatch function. With
    // `number` the global exists too, and capture_function is what refuses it.
    if (bundle_->dispatch != FakeBundle::Dispatch::missing) globals_.insert("__mwDispatch");
    return BundleRun{RunResult::of_text(std::nullopt), bundle_->compiled_before};
}

RunResult FakeContext::run_script(std::string_view source, bool module) {
    std::string src(source);
    if (src == kCleanUpScript) {
        bundle_->record("cleanup");
        for (const char* n :
             {"__host", "__hostBinary", "__hostCanvas", "__hostOps", "__mwDispatch"}) {
            // Stops at the first name that can't be deleted, leaving the later ones in place. If
            // that is "__hostCanvas", then "__host" and "__hostBinary" are already gone while
            // "__hostOps" and "__mwDispatch" remain.
            if (bundle_->undeletable.count(n))
                return RunResult::failure(std::string("Error: ") + n, false);
            globals_.erase(n);
        }
        return RunResult::of_text(std::nullopt);
    }
    if (src.starts_with(kQueryHead) && src.ends_with(kQueryTail)) {
        // Cuts out the text between head and tail: "try { String(1+1) } catch (e) { 'THREW ' + e
        // }" gives "1+1". Expressions without an answer below evaluate to "undefined".
        std::string expr =
            src.substr(kQueryHead.size(), src.size() - kQueryHead.size() - kQueryTail.size());
        bundle_->record("query " + expr);
        if (expr == "1+1") return RunResult::of_text("2");
        if (expr == "(") return RunResult::failure("SyntaxError: Unexpected token", false);
        if (expr == "boom()")
            return RunResult::of_text("THREW ReferenceError: boom is not defined");
        // Answers from globals_, so a query shows "function" before the clean-up and "undefined"
        // after it.
        if (expr == "globalThis.__host")
            return RunResult::of_text(globals_.count("__host") ? "function" : "undefined");
        return RunResult::of_text("undefined");
    }
    bundle_->record("script " + src + (module ? " module" : ""));
    // In fixture mode `sources` is never consulted, and a script fixture_script doesn't know fails
    // instead of running as empty.
    if (bundle_->fixture) return fixture_script(src);
    auto it = bundle_->sources.find(src);
    if (it == bundle_->sources.end()) return RunResult::of_text(std::nullopt);
    return it->second(*this);
}

// nullopt means success. The empty string is a failure without a message, given for an absent
// global or a dispatch value that isn't a function.
std::optional<std::string> FakeContext::capture_function(std::string_view name) {
    if (!globals_.count(std::string(name))) return std::string();
    if (name == "__mwDispatch" && bundle_->dispatch == FakeBundle::Dispatch::number)
        return std::string();
    // Remembers the capture, so that call() keeps working after the clean-up has removed the
    // global.
    if (name == "__mwDispatch") dispatch_kept_ = true;
    return std::nullopt;
}

RunResult FakeContext::call(std::string_view name, std::span<const std::string> args) {
    if (name != "__mwDispatch" || (!dispatch_kept_ && !globals_.count("__mwDispatch")))
        return RunResult::failure(std::string(name) + " is not a function", false);
    std::string kind = args.size() > 0 ? args[0] : std::string();
    std::string payload = args.size() > 1 ? args[1] : std::string();
    // Missing arguments are recorded as empty text, so a kind without a payload leaves a trailing
    // space, as in "dispatch endTick ", and wait_call must be given that space.
    bundle_->record("dispatch " + kind + " " + payload);
    if (bundle_->fixture) return fixture_dispatch(kind, payload);
    auto it = bundle_->on.find(kind);
    if (it != bundle_->on.end()) return it->second(*this, payload);
    if (kind == "nextScript") {
        std::string next;
        {
            // The script queue shares the log's mutex; a test that adds scripts while a context
            // runs must hold it too. An empty queue answers the empty text.
            std::lock_guard<std::mutex> g(bundle_->lock);
            if (!bundle_->scripts.empty()) {
                next = std::move(bundle_->scripts.front());
                bundle_->scripts.pop_front();
            }
        }
        return RunResult::of_text(next);
    }
    return RunResult::of_text(std::string());
}

std::optional<RunResult> FakeContext::run_job() {
    if (jobs_.empty()) return std::nullopt;
    // Taken off the queue before it runs, because a job may queue another. Each call runs one job,
    // numbered from 1, and nullopt says that none was left.
    FakeBundle::Script job = std::move(jobs_.front());
    jobs_.pop_front();
    bundle_->record("job " + std::to_string(++job_number_));
    return job(*this);
}

// Replaces the element's children with one new text node, and does nothing for an unknown id. If
// "t" is node 2 and the next number is 3, the first call emits text 3 and inserts it into 2; the
// second removes 3, then creates and inserts 4. The operations wait in batch_ until "endTick".
void FakeContext::set_text(const std::string& element_id, const std::string& text) {
    auto it = by_id_.find(element_id);
    if (it == by_id_.end()) return;
    Node& node = it->second;
    for (int32_t child : node.children)
        batch_.push_back(R"({"op":"rm","id":)" + std::to_string(child) + "}");
    int32_t id = next_node_++;
    node.children = {id};
    // Going through JsonValue quotes and escapes the text, so quotes or line breaks in it can't
    // break the batch.
    batch_.push_back(R"({"op":"text","id":)" + std::to_string(id) + R"(,"data":)" +
                     json::to_string(json::JsonValue::make_string(text)) + "}");
    batch_.push_back(R"({"op":"ins","id":)" + std::to_string(id) + R"(,"parent":)" +
                     std::to_string(node.id) + "}");
}

RunResult FakeContext::fixture_dispatch(const std::string& kind, const std::string& payload) {
    if (kind == "boot") {
        // A payload that doesn't parse, or has no string "html", counts as an empty document: the
        // body is still adopted, but no elements or scripts follow.
        auto doc = json::parse(payload);
        std::string html(doc && doc->get("html") && doc->get("html")->is_string()
                             ? doc->get("html")->as_string()
                             : std::string_view());
        // The document's body is node 1, the parent of every element.
        batch_.push_back(R"({"op":"el","id":1,"adopt":"body"})");
        for (const ElementTag& e : elements_with_id(html)) {
            // Numbering starts at 2 because 1 is the body. Elements and text nodes draw from the
            // same counter, so no number is used twice.
            Node node{next_node_++, {}};
            batch_.push_back(R"({"op":"el","id":)" + std::to_string(node.id) + R"(,"tag":")" +
                             e.tag + R"(","attrs":[["id",")" + e.id + R"("]]})");
            batch_.push_back(R"({"op":"ins","id":)" + std::to_string(node.id) + R"(,"parent":1})");
            by_id_[e.id] = node;
        }
        int number = 0;
        for (const InlineScript& script : inline_scripts(html)) {
            json::JsonValue d = json::JsonValue::make_object();
            d.insert_int("id", ++number);
            // A script with a src is described by that address alone, and its inline text is
            // dropped.
            if (auto src = attribute(script.attributes, "src"))
                d.insert_str("src", *src);
            else
                d.insert_str("code", script.code);
            if (attribute(script.attributes, "type") == "module") d.insert_str("type", "module");
            fixture_scripts_.push_back(json::to_string(d));
        }
        return RunResult::of_text(std::string());
    }
    if (kind == "endTick") {
        if (!batch_.empty()) {
            std::string out = "[";
            for (size_t i = 0; i < batch_.size(); ++i) out += (i ? "," : "") + batch_[i];
            out += "]";
            // Cleared before the host is called, so changes made during that call belong to the
            // next batch. An empty batch makes no call at all.
            batch_.clear();
            host("ops", out);
        }
        return RunResult::of_text(std::string());
    }
    if (kind == "nextScript") {
        if (fixture_scripts_.empty()) return RunResult::of_text(std::string());
        std::string next = std::move(fixture_scripts_.front());
        fixture_scripts_.pop_front();
        return RunResult::of_text(next);
    }
    // These handlers are put in place by fixture_script, so an "event" before such a script has
    // run answers the empty text.
    auto it = widget_handlers_.find(kind);
    if (it != widget_handlers_.end()) return it->second(*this, payload);
    return RunResult::of_text(std::string());
}

RunResult FakeContext::fixture_script(const std::string& source) {
    if (source == kSetText) {
        set_text("t", "Hello");
    } else if (source == kThrow) {
        return RunResult::failure("Error: bad", false);
    } else if (source == kLoopOnEvent) {
        widget_handlers_["event"] = [](FakeContext& c, const std::string&) { return c.spin(); };
    } else if (source == kBusyOnEvent) {
        widget_handlers_["event"] = [](FakeContext& c, const std::string&) {
            // Measures the platform's clock, not the real one: with ManualClocks the loop ends
            // only once the test has moved `cpu` on by 0.005. It doesn't poll the watchdog.
            double start = c.platform_->thread_cpu_seconds();
            volatile uint64_t work = 0;
            while (c.platform_->thread_cpu_seconds() - start < 0.005) work = work + 1;
            return RunResult::of_text(std::nullopt);
        };
    } else if (source == kJobsOnEvent) {
        widget_handlers_["event"] = [](FakeContext& c, const std::string&) {
            c.queue_job([](FakeContext& c1) {
                c1.set_text("t", "one");
                // Queued from inside the first job, as a chained then() would be, so the two texts
                // are set by separate run_job calls.
                c1.queue_job([](FakeContext& c2) {
                    c2.set_text("t", "two");
                    return RunResult::of_text(std::nullopt);
                });
                return RunResult::of_text(std::nullopt);
            });
            return RunResult::of_text(std::nullopt);
        };
    } else {
        return RunResult::failure("SyntaxError: the double does not know this script", false);
    }
    return RunResult::of_text(std::nullopt);
}

std::vector<std::string> RecordingHost::lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
}

std::vector<std::string> RecordingHost::with(std::string_view prefix) {
    std::vector<std::string> out;
    // Works on the copy from lines(), which has already released lock_; holding the mutex here as
    // well would deadlock, as it isn't recursive.
    for (auto& l : lines())
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

bool RecordingHost::wait_for(std::string_view prefix, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock_);
    return cond_.wait_for(g, timeout, [&] {
        for (auto& l : lines_)
            if (l.starts_with(prefix)) return true;
        return false;
    });
}

std::vector<helper::UsageRecord> RecordingHost::usages() {
    std::lock_guard<std::mutex> g(lock_);
    return usages_;
}

// The record is stored before its line appears, so a test woken by "usage" finds it in usages().
// The inner scope releases lock_ before add() takes it again.
void RecordingHost::usage(const helper::UsageRecord& r) {
    {
        std::lock_guard<std::mutex> g(lock_);
        usages_.push_back(r);
    }
    add("usage");
}

void RecordingHost::add(std::string line) {
    {
        std::lock_guard<std::mutex> g(lock_);
        lines_.push_back(std::move(line));
    }
    cond_.notify_all();
}

// The platform keeps the raw `clocks` pointer without owning it, so the clocks must outlive the
// platform. Null selects the real clocks in each callback.
std::shared_ptr<helper_ffi::HostPlatform> make_platform(ManualClocks* clocks) {
    HostStreamOps stream{nullptr, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                         [](void*, const uint8_t*, uint32_t) { return false; }, [](void*) {}};
    HostPlatformOps ops{
        clocks,
        [](void* c) { return c ? static_cast<ManualClocks*>(c)->cpu.load() : real_cpu(); },
        [](void* c) { return c ? static_cast<ManualClocks*>(c)->steady.load() : real_steady(); },
        [](void* c) -> uint64_t {
            // Converts seconds to microseconds: a steady value of 1000.0 becomes 1000000000.
            return uint64_t((c ? static_cast<ManualClocks*>(c)->steady.load() : real_steady()) *
                            1e6);
        },
        [](void*, int64_t) -> int32_t { return 0; },
        [](void*, uint8_t* buf, uint32_t len) -> int32_t {
            // Fills the buffer with the same bytes every time, so test runs repeat: 0, 37, 74 and
            // so on, wrapping at 256, so index 7 gives 259 - 256 = 3.
            for (uint32_t i = 0; i < len; ++i) buf[i] = uint8_t(i * 37);
            return 0;
        },
    };
    return std::make_shared<helper_ffi::HostPlatform>(
        helper_ffi::HostCallbackRecord::create(stream, ops));
}

void RecordingHost::storage_snapshot(const std::optional<helper::StringMap>& local,
                                     const std::optional<helper::StringMap>& session) {
    std::string line = "storage";
    auto area = [&](std::string_view name, const std::optional<helper::StringMap>& a) {
        // An absent area is left out, while an empty one still shows as "{}". A local map with a=1
        // and an empty session give "storage local{a=1;} session{}".
        if (!a) return;
        line += " " + std::string(name) + "{";
        for (const auto& [k, v] : *a) line += k + "=" + v + ";";
        line += "}";
    };
    area("local", local);
    area("session", session);
    add(std::move(line));
}

void RecordingHost::send_request(std::string_view label, bool wallet,
                                 helper::RequestCompletion done) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Stored before the line is added, so a test that waited for "request" can already fetch
        // the completion. Nothing here calls it; the test has to. Wallet calls go into the same
        // list, in the order sent.
        completions_.push_back(std::move(done));
    }
    add("request " + std::string(label) + (wallet ? " wallet" : ""));
}

void RecordingHost::send_wallet_call(std::string_view call, helper::RequestCompletion done) {
    {
        std::lock_guard<std::mutex> g(lock_);
        completions_.push_back(std::move(done));
    }
    add("wallet " + std::string(call));
}

std::vector<helper::RequestCompletion> RecordingHost::completions() {
    std::lock_guard<std::mutex> g(lock_);
    // Returns a copy and removes nothing, so indexes stay valid as more requests arrive.
    return completions_;
}

}  // namespace sandbox::engine::testing
