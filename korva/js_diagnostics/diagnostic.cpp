/*
 * Builds diagnostics by chaining: error() allocates the record, and each with_ or and_ step edits
 * it in place and moves its ownership into the returned object. The object a step was called on is
 * left without a record, and record() stops the program if it is used again. Copies get a record
 * of their own.
 */
#include "korva/js_diagnostics/diagnostic.h"

#include "platform/system/fatal.h"
namespace korva {

LabeledSpan LabeledSpan::at(Span span) {
    // The subtraction below is unsigned: 3..7 gives length 4 and 5..5 gives 0, but 7..3 would wrap
    // to 4294967292.
    if (span.start > span.end)
        platform::fatal_stop("internal error: label span with start after end");
    return LabeledSpan{std::nullopt, span.start, span.end - span.start, false};
}

LabeledSpan LabeledSpan::with_text(Span span, std::string text, bool primary) {
    LabeledSpan label = at(span);
    label.label = std::move(text);
    label.primary = primary;
    return label;
}

// One pass over the pattern, so a `{}` inside an inserted argument is not filled again.
// Placeholders beyond the last argument stay as text, and surplus arguments are dropped: "{} or
// {}" with only "x" gives "x or {}".
std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
            arg != args.end()) {
            out.append(*arg++);
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

JsDiagnostic JsDiagnostic::error(DiagText message) {
    // The initializers follow the member order of Record, so a new member needs its place here
    // too.
    return JsDiagnostic(std::make_unique<Record>(Record{
        std::move(message), {}, {}, {}, {}, {}, {}, Severity::Error, DiagnosticKind::General}));
}

JsDiagnostic::JsDiagnostic(const JsDiagnostic& other)
    : record_(std::make_unique<Record>(other.record())) {
    // A copied list keeps exactly room for its labels.
    if (record_->labels) record_->labels->shrink_to_fit();
}

JsDiagnostic& JsDiagnostic::operator=(const JsDiagnostic& other) {
    // The copy is complete before the old record is released, so a failed allocation leaves this
    // object unchanged.
    if (this != &other) *this = JsDiagnostic(other);
    return *this;
}

const JsDiagnostic::Record& JsDiagnostic::record() const {
    if (!record_) platform::fatal_stop("internal error: use of a moved-from JsDiagnostic");
    return *record_;
}

JsDiagnostic::Record& JsDiagnostic::record() {
    if (!record_) platform::fatal_stop("internal error: use of a moved-from JsDiagnostic");
    return *record_;
}

JsDiagnostic JsDiagnostic::with_label(Span span) && {
    return std::move(*this).with_labeled_span(LabeledSpan::at(span));
}

JsDiagnostic JsDiagnostic::with_labeled_span(LabeledSpan label) && {
    std::vector<LabeledSpan> list;
    list.reserve(1);
    list.push_back(std::move(label));
    record().labels = std::move(list);
    return std::move(*this);
}

JsDiagnostic JsDiagnostic::with_labels(LabeledSpan first, LabeledSpan second) && {
    std::vector<LabeledSpan> list;
    list.reserve(2);
    list.push_back(std::move(first));
    list.push_back(std::move(second));
    record().labels = std::move(list);
    return std::move(*this);
}

JsDiagnostic JsDiagnostic::and_label(LabeledSpan label) && {
    auto& labels = record().labels;
    // No list and an empty list are different states; the list is created only when a label
    // arrives.
    if (!labels) labels.emplace();
    labels->push_back(std::move(label));
    return std::move(*this);
}

JsDiagnostic JsDiagnostic::with_help(DiagText help) && {
    record().help = std::move(help);
    return std::move(*this);
}

JsDiagnostic JsDiagnostic::with_error_code(std::string_view scope, std::string_view number) && {
    Record& r = record();
    // Scope and number are checked separately, and the first value set wins. Both are borrowed
    // views, so their text must outlive the diagnostic.
    if (!r.code_scope) r.code_scope = DiagText(scope);
    if (!r.code_number) r.code_number = DiagText(number);
    return std::move(*this);
}

JsDiagnostic JsDiagnostic::with_kind(DiagnosticKind kind) && {
    record().kind = kind;
    return std::move(*this);
}

}  // namespace korva
