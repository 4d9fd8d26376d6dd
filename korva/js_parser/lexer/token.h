#pragma once
#include <cstdint>

#include "korva/js_parser/lexer/kind.h"

namespace korva::js_parser {

// One token, copied by value. Decoded values of tokens with escapes live in
// the lexer's side tables under the token's start offset.
struct Token {
    uint32_t start = 0;
    uint32_t end = 0;
    Kind kind = Kind::Eof;
    bool on_new_line = false;
    bool has_escape = false;
    bool has_lone_surrogate = false;
    bool has_numeric_separator = false;
};

// The kind of text a parse reads.
enum class Language : uint8_t { JavaScript = 0, TypeScript = 1, TypeScriptDeclarations = 2 };
enum class ModuleKind : uint8_t { Script = 0, Module = 1, Auto = 2, CommonJs = 3 };

struct SourceType {
    Language language = Language::JavaScript;
    ModuleKind module_kind = ModuleKind::Script;
    uint8_t jsx = 0;        // bit 0: JSX syntax is accepted
    uint8_t extension = 8;  // file-extension kind; 8 = none
};

// The embedder's interrupt check: a data pointer and a table whose
// operations answer whether the parse should stop: now, or before it takes
// `bytes` more memory at once (work inside one token; may be null, then the
// first is asked).
struct InterruptOps {
    bool (*should_interrupt)(void* data);
    bool (*should_interrupt_before)(void* data, uint64_t bytes) = nullptr;
};
struct InterruptHook {
    void* data = nullptr;
    const InterruptOps* ops = nullptr;
};

enum class CommentKind : uint8_t { Line = 0, SingleLineBlock = 1, MultiLineBlock = 2 };
enum class CommentPosition : uint8_t { Leading = 0, Trailing = 1 };
enum class CommentAnnotation : uint8_t {
    None = 0,
    Legal = 1,
    Doc = 2,
    DocLegal = 3,
    Pure = 4,
    PureUnused = 5,
    NoSideEffects = 6,
    Webpack = 7,
    Vite = 8,
    CoverageIgnore = 9,
};

struct Comment {
    static constexpr uint8_t kPrecededByNewline = 1;
    static constexpr uint8_t kFollowedByNewline = 2;

    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t attached_to = 0;
    CommentKind kind = CommentKind::Line;
    CommentPosition position = CommentPosition::Trailing;
    uint8_t newlines = 0;
    CommentAnnotation annotation = CommentAnnotation::None;
};
static_assert(sizeof(Comment) == 16);

}  // namespace korva::js_parser
