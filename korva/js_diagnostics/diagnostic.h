#pragma once
// The one error record of the lexer, the parser and the checkers.
//
// A JsDiagnostic owns exactly one heap record. Fixed texts (messages, help,
// codes) are borrowed views of static text; texts formatted from arguments are
// owned strings. Labels always own their text.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korva/js_span/span.h"

namespace korva {

// A text that is either static (borrowed, never freed) or owned.
class DiagText {
  public:
    DiagText(const char* static_text) : text_(std::string_view(static_text)) {}
    DiagText(std::string_view static_text) : text_(static_text) {}
    DiagText(std::string owned) : text_(std::move(owned)) {}

    std::string_view view() const {
        return std::holds_alternative<std::string_view>(text_)
                   ? std::get<std::string_view>(text_)
                   : std::string_view(std::get<std::string>(text_));
    }
    bool is_owned() const { return std::holds_alternative<std::string>(text_); }

  private:
    std::variant<std::string_view, std::string> text_;
};

struct LabeledSpan {
    std::optional<std::string> label;
    uint32_t offset = 0;
    uint32_t length = 0;
    bool primary = false;

    // A bare marker over the span: no text, not primary.
    static LabeledSpan at(Span span);
    // A label with its own words over the span.
    static LabeledSpan with_text(Span span, std::string text, bool primary = false);
};

// Fills the `{}` placeholders of a message template in order; every other
// character, braces included, is literal. Arguments are inserted unchanged.
std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> args);

enum class Severity : uint8_t { Error = 2 };

// What an error is, for the few callers that must tell errors apart without
// reading their words: the eval path drops the errors about `new.target` and
// `super` that the code calling eval makes valid. Every other error is
// `General`.
enum class DiagnosticKind : uint8_t {
    General,
    NewTargetOutsideFunction,
    SuperCallOutsideConstructor,
    SuperOutsideMembers
};

class JsDiagnostic {
  public:
    // The record with the message and severity error, nothing else.
    [[gnu::cold]] static JsDiagnostic error(DiagText message);

    JsDiagnostic(const JsDiagnostic& other);
    JsDiagnostic& operator=(const JsDiagnostic& other);
    JsDiagnostic(JsDiagnostic&&) noexcept = default;
    JsDiagnostic& operator=(JsDiagnostic&&) noexcept = default;
    ~JsDiagnostic() = default;

    // Label operations replace (with_*) or extend (and_label) the label list.
    JsDiagnostic with_label(Span span) &&;
    JsDiagnostic with_labeled_span(LabeledSpan label) &&;
    JsDiagnostic with_labels(LabeledSpan first, LabeledSpan second) &&;
    JsDiagnostic and_label(LabeledSpan label) &&;
    JsDiagnostic with_help(DiagText help) &&;
    // Fills scope and number, each only where it is still absent.
    JsDiagnostic with_error_code(std::string_view scope, std::string_view number) &&;
    JsDiagnostic with_kind(DiagnosticKind kind) &&;

    std::string_view message() const { return record().message.view(); }
    bool message_is_owned() const { return record().message.is_owned(); }
    const std::optional<std::vector<LabeledSpan>>& labels() const { return record().labels; }
    std::optional<std::string_view> help() const { return view_of(record().help); }
    std::optional<std::string_view> note() const { return view_of(record().note); }
    std::optional<std::string_view> code_scope() const { return view_of(record().code_scope); }
    std::optional<std::string_view> code_number() const { return view_of(record().code_number); }
    std::optional<std::string_view> more_info() const { return view_of(record().more_info); }
    Severity severity() const { return record().severity; }
    DiagnosticKind kind() const { return record().kind; }

    // The text form of a diagnostic is its message alone.
    std::string_view text() const { return message(); }

  private:
    struct Record {
        DiagText message;
        std::optional<std::vector<LabeledSpan>> labels;
        std::optional<DiagText> help;
        std::optional<DiagText> note;
        std::optional<DiagText> code_scope;
        std::optional<DiagText> code_number;
        std::optional<DiagText> more_info;
        Severity severity = Severity::Error;
        DiagnosticKind kind = DiagnosticKind::General;
    };

    explicit JsDiagnostic(std::unique_ptr<Record> record) : record_(std::move(record)) {}
    const Record& record() const;
    Record& record();
    static std::optional<std::string_view> view_of(const std::optional<DiagText>& text) {
        if (!text) return std::nullopt;
        return text->view();
    }

    std::unique_ptr<Record> record_;
};

}  // namespace korva
