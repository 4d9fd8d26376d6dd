/*
 * Plays the client's side of the framed protocol against a helper. The constructor opens the pipe
 * pair, starts a reader thread on the client's end and, if asked, a server thread that runs
 * mw_helper_serve on the other. Tests write frames built with FrameBytes straight to the pipe and
 * take the decoded answers from frames_ through next and next_of. Both threads publish their
 * results under lock_ and notify cond_, on which the timed waits sleep. A frame that does not
 * decode stops the reader just as the end of the stream does.
 */
#include "helper/testing/test_client.h"

#include <bit>
#include <cstring>

#include "helper_ffi/serve/serve.h"
#include "helper/testing/pipe_pair.h"
#include "platform/system/clock.h"
#include "platform/system/random.h"

namespace helper::testing {

namespace {

// Low byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
}
void put_u64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
}
uint32_t get_u32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain uint8_t would become a signed int, and a top
    // byte of 128 or more would shift into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t get_u64(const uint8_t* p) {
    return uint64_t(get_u32(p)) | uint64_t(get_u32(p + 4)) << 32;
}

// The client's own table of what the helper sends.
const char* outgoing_signature(uint8_t kind) {
    // Each letter is one field in wire order: i is an 8-byte integer, f an 8-byte double, b one
    // byte, and s a text after its 4-byte length. An empty string means a kind without fields,
    // whereas null means an unknown kind.
    switch (kind) {
        case 64:
            return "i";
        case 65:
            return "s";
        case 66:
        case 67:
        case 74:
        case 84:
        case 99:
        case 100:
            return "";
        case 68:
        case 69:
        case 70:
        case 71:
        case 72:
        case 73:
        case 78:
        case 81:
        case 82:
        case 86:
        case 96:
        case 97:
        case 98:
            return "s";
        case 75:
        case 76:
        case 77:
            return "ss";
        case 79:
            return "isb";
        case 80:
        case 87:
            return "is";
        case 83:
            return "b";
        case 85:
            return "fffffffffff";
        case 101:
            return "i";
        default:
            return nullptr;
    }
}

// One pipe_read may deliver less than asked, so the loop collects the rest. False also covers a
// stream that ends part way through.
bool read_exact(PipeEnd end, uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        uint32_t got = pipe_read(end, buf + done, uint32_t(n - done));
        if (got == 0) return false;
        done += got;
    }
    return true;
}

// The context pointer is the pipe end's value itself, as socket_stream_ops stores it, so there is
// no object behind it to keep alive or free.
PipeEnd end_of(void* c) {
    return reinterpret_cast<PipeEnd>(c);
}

uint32_t end_read(void* c, uint8_t* buf, uint32_t len) {
    return pipe_read(end_of(c), buf, len);
}

bool end_write(void* c, const uint8_t* b, uint32_t len) {
    return pipe_write(end_of(c), b, len);
}

void end_shutdown(void* c) {
    pipe_shutdown(end_of(c));
}

double now_seconds() {
    return double(platform::steady_nanos()) / 1e9;
}

}  // namespace

FrameBytes& FrameBytes::text(std::string_view s) {
    put_u32(body_, uint32_t(s.size()));
    body_.append(s);
    return *this;
}
FrameBytes& FrameBytes::integer(int64_t v) {
    put_u64(body_, uint64_t(v));
    return *this;
}
FrameBytes& FrameBytes::number(double d) {
    put_u64(body_, std::bit_cast<uint64_t>(d));
    return *this;
}
FrameBytes& FrameBytes::flag(uint8_t b) {
    body_.push_back(char(b));
    return *this;
}
// Adds no length of its own, which allows bodies that break a kind's layout; bytes() still counts
// them in the size field.
FrameBytes& FrameBytes::raw(std::string_view bytes) {
    body_.append(bytes);
    return *this;
}
std::string FrameBytes::bytes() const {
    std::string out;
    // The size covers the runtime (4), the kind (1) and the body, but not its own four bytes.
    // FrameBytes(7, 16).text("hi") has a body of 4 + 2 = 6, so the field holds 11 and the whole
    // frame is 15 bytes.
    put_u32(out, uint32_t(5 + body_.size()));
    put_u32(out, runtime_);
    out.push_back(char(kind_));
    return out + body_;
}

HostStreamOps socket_stream_ops(PipeEnd end) {
    return HostStreamOps{reinterpret_cast<void*>(end), end_read, end_write, end_shutdown};
}

HostPlatformOps test_platform_ops() {
    return HostPlatformOps{
        nullptr,
        [](void*) { return double(platform::thread_cpu_nanos().value_or(0)) / 1e9; },
        [](void*) { return now_seconds(); },
        [](void*) -> uint64_t { return uint64_t(now_seconds() * 1e6); },
        [](void*, int64_t) -> int32_t { return 10800; },
        [](void*, uint8_t* buf, uint32_t len) -> int32_t {
            return platform::random_bytes(buf, len) ? 0 : -1;
        },
    };
}

TestClient::TestClient(Options options) : options_(std::move(options)) {
    const PipePair pair = open_pipe_pair();
    helper_fd_ = pair.helper;
    client_fd_ = pair.client;
    stream_ops_ = socket_stream_ops(helper_fd_);
    platform_ops_ = test_platform_ops();
    // The lambda captures nothing so that it can serve as a plain function pointer; the client
    // comes in through the context. The returned text points into options_, so it is valid as long
    // as the client is.
    lockdown_ = LockdownHook{
        this, [](void* c, int32_t* len) -> const uint8_t* {
            auto* self = static_cast<TestClient*>(c);
            self->lockdown_calls_++;
            *len = int32_t(self->options_.lockdown_text.size());
            return reinterpret_cast<const uint8_t*>(self->options_.lockdown_text.data());
        }};
    // The threads start last because they use the members set above: serve_main passes the
    // addresses of stream_ops_, platform_ops_ and lockdown_.
    reader_ = std::thread([this] { reader_main(); });
    if (options_.serve_in_process) server_ = std::thread([this] { serve_main(); });
}

PipeEnd TestClient::take_helper_end() {
    PipeEnd fd = helper_fd_;
    // With -1 here the destructor's pipe_close does nothing, so the end is not closed twice.
    // stream_ops_ still holds the old value, so this belongs with serve_in_process set to false.
    helper_fd_ = -1;
    return fd;
}

TestClient::~TestClient() {
    // The shutdown comes first because it wakes the reader and shows the helper the end of the
    // stream, which lets the joins finish. The ends are closed after the joins; closed earlier,
    // their numbers could be reused while a thread still reads from them.
    pipe_shutdown(client_fd_);
    if (server_.joinable()) server_.join();
    if (reader_.joinable()) reader_.join();
    pipe_close(client_fd_);
    pipe_close(helper_fd_);
}

void TestClient::serve_main() {
    uint32_t length = 0;
    const uint8_t* text = mw_helper_serve(
        &stream_ops_, &platform_ops_, reinterpret_cast<const uint8_t*>(options_.version.data()),
        int32_t(options_.version.size()), options_.with_lockdown ? &lockdown_ : nullptr, 0,
        &length);
    std::string out;
    // The text is copied before it is handed back to mw_helper_free_text with the same length.
    if (text != nullptr) {
        out.assign(reinterpret_cast<const char*>(text), length);
        mw_helper_free_text(text, length);
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        // Set in the same locked section as result_, so it is settled once result() has returned a
        // value. A null answer also stores an empty string there, and this flag tells the two
        // apart.
        returned_null_ = text == nullptr && length == 0;
        result_ = std::move(out);
    }
    cond_.notify_all();
}

void TestClient::reader_main() {
    for (;;) {
        // Bytes 0 to 3 hold the size, 4 to 7 the runtime and 8 the kind. The size is read alone
        // first, because it must be at least 5 for the other two to exist.
        uint8_t head[9];
        if (!read_exact(client_fd_, head, 4)) break;
        uint32_t size = get_u32(head);
        if (size < 5 || !read_exact(client_fd_, head + 4, 5)) break;
        std::vector<uint8_t> body(size - 5);
        if (!body.empty() && !read_exact(client_fd_, body.data(), body.size())) break;
        ClientFrame f;
        f.runtime = get_u32(head + 4);
        f.kind = head[8];
        const char* sig = outgoing_signature(f.kind);
        std::string error;
        if (sig == nullptr) error = "unknown kind " + std::to_string(f.kind);
        size_t at = 0;
        // The error test stands before *p on purpose: for an unknown kind sig is null and must not
        // be dereferenced.
        for (const char* p = sig; error.empty() && *p; ++p) {
            size_t need = *p == 's' ? 4 : *p == 'b' ? 1 : 8;
            // at does not pass body.size(), so the subtraction cannot wrap. For a text, need
            // covers just the length; its bytes are checked once that is known.
            if (body.size() - at < need) {
                error = "short field";
                break;
            }
            if (*p == 's') {
                uint32_t n = get_u32(body.data() + at);
                at += 4;
                if (body.size() - at < n) {
                    error = "short text";
                    break;
                }
                f.texts.emplace_back(reinterpret_cast<const char*>(body.data() + at), n);
                at += n;
            } else if (*p == 'i') {
                f.integer = int64_t(get_u64(body.data() + at));
                at += 8;
            } else if (*p == 'f') {
                f.numbers.push_back(std::bit_cast<double>(get_u64(body.data() + at)));
                at += 8;
            } else {
                f.flag = body[at] != 0;
                at += 1;
            }
        }
        // The fields must fill the body exactly: a kind 64 frame with 9 body bytes fails, since
        // its integer takes 8.
        if (error.empty() && at != body.size()) error = "bytes after the fields";
        std::lock_guard<std::mutex> g(lock_);
        if (!error.empty()) {
            decode_error_ = error;
            // Leaving the loop body releases g, so the lock taken after the loop does not
            // deadlock.
            break;
        }
        frames_.push_back(std::move(f));
        cond_.notify_all();
    }
    std::lock_guard<std::mutex> g(lock_);
    // Each way out of the loop comes here, so waiting tests wake instead of sitting out their
    // time-out.
    end_seen_ = true;
    cond_.notify_all();
}

void TestClient::send_bytes(std::string_view bytes) {
    end_write(reinterpret_cast<void*>(client_fd_), reinterpret_cast<const uint8_t*>(bytes.data()),
              uint32_t(bytes.size()));
}

void TestClient::hello(int64_t version, std::string_view build, std::string_view bundle,
                       std::string_view validator, std::string_view renderer, uint8_t kind) {
    send(FrameBytes(0, kind).integer(version).text(build).text(bundle).text(validator).text(
        renderer));
}

void TestClient::open(uint32_t runtime, std::string_view config, std::string_view name) {
    // The frame carries the name before the config, the reverse of the parameter order.
    send(FrameBytes(runtime, 3).text(name).text(config));
}

bool TestClient::start_widget(uint32_t runtime) {
    create(runtime);
    open(runtime);
    // Frames queued ahead of the first kind 84 are dropped here, and a load reported for another
    // runtime gives false without further waiting.
    auto loaded = next_of(84);
    return loaded && loaded->runtime == runtime;
}

std::optional<ClientFrame> TestClient::next(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock_);
    cond_.wait_for(g, timeout, [&] { return !frames_.empty() || end_seen_; });
    // The queue decides, not end_seen_, so frames that arrived before the end of the stream can
    // still be taken after it.
    if (frames_.empty()) return std::nullopt;
    ClientFrame f = std::move(frames_.front());
    frames_.pop_front();
    return f;
}

std::optional<ClientFrame> TestClient::next_of(uint8_t kind, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The remaining time is worked out anew for each frame, so a stream of other kinds cannot
        // stretch the wait. A time-out of 0 returns none even when a matching frame is queued.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto f = next(left);
        if (!f) return std::nullopt;
        if (f->kind == kind) return f;
    }
}

bool TestClient::ended(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock_);
    // Frames left in the queue make this wait out its time and return false, so take them first.
    return cond_.wait_for(g, timeout, [&] { return end_seen_ && frames_.empty(); });
}

size_t TestClient::queued() {
    std::lock_guard<std::mutex> g(lock_);
    return frames_.size();
}

void TestClient::finish_sending() {
    pipe_finish_sending(client_fd_);
}

std::optional<std::string> TestClient::result(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock_);
    // Without serve_in_process nothing sets result_, so the call waits out its time and returns
    // none. Once set it is copied, not moved, and later calls get the same text.
    if (!cond_.wait_for(g, timeout, [&] { return result_.has_value(); })) return std::nullopt;
    return result_;
}

}  // namespace helper::testing
