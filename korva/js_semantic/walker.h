#pragma once
// The walk of the semantic pass (private to the module), on the tree's
// generated visitor. One walker serves both the counting pre-pass
// (`counting_`: only the four counters move, nothing in the tree or the
// tables is written) and the pass proper, so the two visit the same children
// in the same order.
//
// Every node kind is entered and left by the generated hooks below, which
// make its node-table entry; the kinds that open scopes, declare names,
// make references or run checks override their visit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_ast_visit/visit.h"
#include "korva/js_semantic/semantic.h"

namespace korva::js_semantic {

[[noreturn]] void internal_error(const char* what);

namespace masks {
inline constexpr uint32_t VarExcludes = 0x9C0A, LetExcludes = 0x9C2B, ParamUniqueExcludes = 0x9C0B,
                          ParamExcludes = 0x9C0A, FunctionExcludes = 0x1C02, ClassExcludes = 0x3D0B,
                          ImportExcludes = 0xC0;
}

bool simple_parameters(const js_ast::FormalParameters* p);

// Enters and leaves every node kind with its node-table entry; the walker
// overrides what more a kind needs.
template <class Derived>
class NodeTableHooks : public js_ast_visit::Visitor<Derived> {
  public:
#define KORVA_NODE(name, kind)                                                        \
    bool enter_##name(js_ast::name& n) {                                              \
        return this->derived().enter_any(static_cast<AstKind>(kind), &n, &n.node_id); \
    }                                                                                 \
    void leave_##name(js_ast::name&) {                                                \
        this->derived().leave();                                                      \
    }
#include "korva/js_ast/nodes.def"
};

class Walker : public NodeTableHooks<Walker> {
  public:
    using Base = js_ast_visit::Visitor<Walker>;
    using Base::visit;

    Walker(bool counting, std::string_view source)
        : counting_(counting),
          source_(source),
          stack_base_(reinterpret_cast<uintptr_t>(__builtin_frame_address(0))) {}

    // The stack the walk may use below the frame that made the walker. The
    // walk recurses once per nesting level and needs more stack per level than
    // the parser for some shapes (nested labels), so a text the parser accepted
    // can still be too deep for it: past this budget the walk stops, leaves the
    // remaining children unvisited and reports the nesting error, with room
    // left on a script thread's 8 MiB stack to unwind.
    static constexpr uintptr_t kStackBudget = (15u << 20) / 2;

    Stats stats;
    AstNodes nodes;
    Scoping scoping;
    ClassTable classes;
    std::vector<JsDiagnostic> errors;
    std::vector<NodeId> unused_labels;
    bool catch_patterns = false;
    js_ast::SourceType source_type{};
    bool check_ = true;
    bool interrupted_ = false;
    std::optional<js_parser::InterruptHook> hook_;
    uint32_t poll_budget_ = 4096;
    // Set once the walk ran out of stack; children are skipped from then on as
    // after an interrupt, and the result carries the nesting error at `too_deep_at_`.
    bool too_deep_ = false;
    Span too_deep_at_{};

    NodeId current_node_ = 0;
    ScopeId current_scope_ = 0;
    NodeId function_node_ = 0;
    uint8_t node_flags_ = 0;
    uint8_t reference_flags_ = 0;
    // Scope flags the container of the next Function adds (method kinds,
    // object-literal accessors).
    uint16_t next_function_flags_ = 0;
    // The parameters of the function whose body directives are walked.
    const js_ast::FormalParameters* body_params_ = nullptr;

    struct Pending {
        NameId name;
        ReferenceId reference;
    };
    std::vector<Pending> pending_;
    // Start of the pending references made by the parameter list being walked.
    uint32_t mark_ = 0;
    // Per open scope below the root, where its pending references start: when
    // a scope is left, the references made inside it that are still pending
    // are looked up in its bindings (they are final by then), and only the
    // rest wait for the enclosing scopes.
    std::vector<uint32_t> scope_marks_;
    // Per block scope: names of vars and hoisted functions declared in or
    // below it and bound further out.
    ScopedNames hoisting_;
    struct Label {
        std::string_view name;
        NodeId node;
        bool used;
    };
    std::vector<Label> labels_;
    // The scope of each class of the class table.
    std::vector<ScopeId> class_scopes_;
    // Scratch lists of the binding calls, which never nest.
    std::vector<js_ast::BindingIdentifier*> scratch_ids_;
    std::vector<ScopeId> scratch_scopes_;

    // ---- entry points (walker.cpp) ----
    void statements(js_ast::List<js_ast::Statement>& list) { visit(list); }
    void directives(js_ast::List<js_ast::Directive>& list) { visit(list); }
    void resolve_all();
    void final_checks(js_ast::Program& program);

    // The entry of one node; its children are skipped once interrupted.
    bool enter_any(AstKind kind, void* node, uint32_t* cell) {
        enter(kind, node, cell);
        return !interrupted_;
    }

    bool enter_UnaryExpression(js_ast::UnaryExpression& n) {
        enter(AstKind::UnaryExpression, &n, &n.node_id,
              n.op == js_ast::UnaryOperator::Delete ? node_flags::Delete : 0);
        return !interrupted_;
    }

    // ---- overridden kinds (walker.cpp) ----
    void visit_Hashbang(js_ast::Hashbang& n);
    void visit_Directive(js_ast::Directive& n);
    void visit_StringLiteral(js_ast::StringLiteral& n);
    void visit_NumericLiteral(js_ast::NumericLiteral& n);
    void visit_IdentifierReference(js_ast::IdentifierReference& n);
    void visit_BindingIdentifier(js_ast::BindingIdentifier& n);
    void visit_LabelIdentifier(js_ast::LabelIdentifier& n);
    void visit_PrivateIdentifier(js_ast::PrivateIdentifier& n);

    void visit_BlockStatement(js_ast::BlockStatement& n);
    void visit_BreakStatement(js_ast::BreakStatement& n);
    void visit_ContinueStatement(js_ast::ContinueStatement& n);
    void leave_DoWhileStatement(js_ast::DoWhileStatement& n);
    void leave_WhileStatement(js_ast::WhileStatement& n);
    void visit_ForStatement(js_ast::ForStatement& n);
    // The walk and checks of for-in and for-of, up to leaving the node.
    template <class Loop>
    void for_each_loop(AstKind kind, Loop& n);
    void visit_ForInStatement(js_ast::ForInStatement& n);
    void visit_ForOfStatement(js_ast::ForOfStatement& n);
    void leave_IfStatement(js_ast::IfStatement& n);
    void visit_LabeledStatement(js_ast::LabeledStatement& n);
    void visit_SwitchStatement(js_ast::SwitchStatement& n);
    void visit_CatchClause(js_ast::CatchClause& n);
    void visit_WithStatement(js_ast::WithStatement& n);
    void visit_VariableDeclarator(js_ast::VariableDeclarator& n);
    void leave_VariableDeclaration(js_ast::VariableDeclaration& n);

    template <class F>
    void parameters_and_body(F& f);
    void visit_Function(js_ast::Function& n);
    void visit_ArrowFunctionExpression(js_ast::ArrowFunctionExpression& n);
    void visit_FunctionBody(js_ast::FunctionBody& n);
    void visit_FormalParameters(js_ast::FormalParameters& n);
    void visit_FormalParameter(js_ast::FormalParameter& n);
    void visit_FormalParameterRest(js_ast::FormalParameterRest& n);
    void visit_Class(js_ast::Class& n);
    void visit_ClassBody(js_ast::ClassBody& n);
    void visit_MethodDefinition(js_ast::MethodDefinition& n);
    void visit_StaticBlock(js_ast::StaticBlock& n);
    void visit_ObjectProperty(js_ast::ObjectProperty& n);

    void visit_CallExpression(js_ast::CallExpression& n);
    void visit_AssignmentExpression(js_ast::AssignmentExpression& n);
    void visit_UpdateExpression(js_ast::UpdateExpression& n);
    void visit_ArrayAssignmentTarget(js_ast::ArrayAssignmentTarget& n);
    void visit_AssignmentTargetRest(js_ast::AssignmentTargetRest& n);
    void visit_AssignmentTargetWithDefault(js_ast::AssignmentTargetWithDefault& n);
    void visit_AssignmentTargetPropertyIdentifier(js_ast::AssignmentTargetPropertyIdentifier& n);
    void visit_AssignmentTargetPropertyProperty(js_ast::AssignmentTargetPropertyProperty& n);
    bool enter_ComputedMemberExpression(js_ast::ComputedMemberExpression& n);
    bool enter_StaticMemberExpression(js_ast::StaticMemberExpression& n);
    bool enter_PrivateFieldExpression(js_ast::PrivateFieldExpression& n);
    void leave_PrivateFieldExpression(js_ast::PrivateFieldExpression& n);
    void leave_UnaryExpression(js_ast::UnaryExpression& n);
    void leave_AwaitExpression(js_ast::AwaitExpression& n);
    bool enter_YieldExpression(js_ast::YieldExpression& n);
    void leave_YieldExpression(js_ast::YieldExpression& n);
    void leave_MetaProperty(js_ast::MetaProperty& n);
    void visit_Super(js_ast::Super& n);
    void leave_ObjectExpression(js_ast::ObjectExpression& n);

    void visit_ImportDeclaration(js_ast::ImportDeclaration& n);
    void visit_ImportSpecifier(js_ast::ImportSpecifier& n);
    void visit_ImportDefaultSpecifier(js_ast::ImportDefaultSpecifier& n);
    void visit_ImportNamespaceSpecifier(js_ast::ImportNamespaceSpecifier& n);
    void visit_ExportNamedDeclaration(js_ast::ExportNamedDeclaration& n);
    void visit_ExportSpecifier(js_ast::ExportSpecifier& n);
    void visit_ExportDefaultDeclaration(js_ast::ExportDefaultDeclaration& n);
    void leave_ExportAllDeclaration(js_ast::ExportAllDeclaration& n);

    // TypeScript scopes (typescript.cpp): the parameters of a function type
    // or a signature are its own, and so are the names of a namespace body.
    template <class S>
    void signature_scope(AstKind kind, S& n);
    void visit_TSFunctionType(js_ast::TSFunctionType& n);
    void visit_TSConstructorType(js_ast::TSConstructorType& n);
    void visit_TSCallSignatureDeclaration(js_ast::TSCallSignatureDeclaration& n);
    void visit_TSConstructSignatureDeclaration(js_ast::TSConstructSignatureDeclaration& n);
    void visit_TSMethodSignature(js_ast::TSMethodSignature& n);
    void visit_TSMappedType(js_ast::TSMappedType& n);
    void visit_TSModuleDeclaration(js_ast::TSModuleDeclaration& n);
    void visit_TSGlobalDeclaration(js_ast::TSGlobalDeclaration& n);

    // TypeScript checks (typescript.cpp).
    void leave_TSTypeParameter(js_ast::TSTypeParameter& n);
    void leave_TSTypeAliasDeclaration(js_ast::TSTypeAliasDeclaration& n);
    void leave_TSInterfaceDeclaration(js_ast::TSInterfaceDeclaration& n);
    void leave_TSEnumDeclaration(js_ast::TSEnumDeclaration& n);
    void leave_TSInferType(js_ast::TSInferType& n);
    void leave_TSTypeAnnotation(js_ast::TSTypeAnnotation& n);
    void leave_TSModuleDeclaration(js_ast::TSModuleDeclaration& n);
    void leave_TSGlobalDeclaration(js_ast::TSGlobalDeclaration& n);
    void leave_TSImportEqualsDeclaration(js_ast::TSImportEqualsDeclaration& n);
    void leave_JSXExpressionContainer(js_ast::JSXExpressionContainer& n);
    void leave_TSModuleBlock(js_ast::TSModuleBlock& n);
    void check_type_name(std::string_view kind, const js_ast::BindingIdentifier& id);
    bool inside_module_block() const;
    void check_namespace_position(Span span);
    void check_export_assignments(js_ast::List<js_ast::Statement>& body);
    void check_for_left_annotation(js_ast::ForStatementLeft left, bool is_for_in);
    void check_typescript_class(js_ast::Class& c);

    // ---- state ----
    bool poll_interrupt();
    bool charge(uint32_t units);
    bool checking() const { return !counting_ && check_; }
    // Private names (without '#') that code around a direct eval's text
    // declares: uses of them need no class in the text.
    std::vector<std::string> outer_private_names;
    bool outer_private_name(std::string_view name) const {
        for (const std::string& n : outer_private_names)
            if (n == name) return true;
        return false;
    }
    bool strict() const {
        return !counting_ && (scoping.scope_flags(current_scope_) & scope_flags::StrictMode);
    }
    bool javascript() const { return source_type.language == js_parser::Language::JavaScript; }
    bool module() const { return source_type.module_kind == js_parser::ModuleKind::Module; }
    void error(JsDiagnostic d) { errors.push_back(std::move(d)); }

    // `own_flags`: the node's own `node_flags` (a function's kind, a delete).
    void enter(AstKind kind, const void* node, uint32_t* cell, uint8_t own_flags = 0);
    void stop_too_deep(const void* node);
    void leave() {
        if (!counting_) current_node_ = nodes.parents[current_node_];
    }
    void enter_scope(uint16_t flags, uint32_t* cell);
    void leave_scope();
    // Gives the next IdentifierReference `Write` when `t` is a simple target.
    void mark_simple_target(const js_ast::AssignmentTarget& t);

    // Binding.
    std::optional<SymbolId> find_conflicting_symbol(ScopeId scope, Span span, NameId name,
                                                    uint32_t excludes);
    SymbolId declare_in_scope(Span span, std::string_view name, ScopeId scope, uint32_t includes,
                              uint32_t excludes) {
        return declare_in_scope(span, scoping.intern(name), scope, includes, excludes);
    }
    SymbolId declare_in_scope(Span span, NameId name, ScopeId scope, uint32_t includes,
                              uint32_t excludes);
    static void pattern_names(js_ast::BindingPattern p,
                              std::vector<js_ast::BindingIdentifier*>& out);
    void declare_names(js_ast::BindingPattern p, uint32_t includes, uint32_t excludes);
    void declare_var(js_ast::BindingPattern p, uint32_t includes);
    void declare_import(js_ast::BindingIdentifier& local, bool type_only);
    void bind_function_name(js_ast::Function& f, uint32_t excludes);
    void check_function_redeclaration(js_ast::Function& f);

    // References.
    bool try_bind_reference(ReferenceId reference, SymbolId symbol);
    bool resolve_one(const Pending& p);
    void resolve_leaving(ScopeId scope, uint32_t mark);
    void resolve_parameter_references();

    // Class table (classes.cpp).
    void register_class(js_ast::ClassBody& body);
    void record_private_use(js_ast::PrivateIdentifier& id);
    void leave_class();
    void check_class_elements();
    void check_class(js_ast::Class& c);
    bool property_value_is(NodeId definition, NodeId child) const;

    // Early errors (checker.cpp); each runs only while checking.
    void check_string_literal(const js_ast::StringLiteral* s);
    void check_number(const js_ast::NumericLiteral* n);
    void check_directive(const js_ast::Directive& d, const js_ast::FormalParameters* params);
    void check_reserved(std::string_view name, Span span, std::optional<SymbolId> symbol);
    void check_binding_identifier(const js_ast::BindingIdentifier* id);
    void check_identifier_reference(const js_ast::IdentifierReference* r, uint8_t flags);
    void check_jump(Span span, const js_ast::LabelIdentifier* label, bool is_continue);
    void report_undefined_label(const js_ast::LabelIdentifier* label);
    void check_duplicate_label(const js_ast::LabeledStatement* l);
    void check_labeled_function(const js_ast::LabeledStatement* l);
    void check_statement_body(const js_ast::Statement& body);
    void check_using(const js_ast::VariableDeclaration* v);
    void check_for_left(js_ast::ForStatementLeft left, bool is_of);
    void check_for_await(const js_ast::ForOfStatement* f);
    void check_assignment(const js_ast::AssignmentExpression* a);
    void check_delete(const js_ast::UnaryExpression* u);
    void check_await_or_yield(Span span, bool is_await);
    void check_meta_property(const js_ast::MetaProperty* m);
    void check_super(const js_ast::Super* s);
    bool method_super(NodeId method, NodeId function, bool is_call, Span span, Span super_span);
    void check_object_expression(const js_ast::ObjectExpression* o);
    void check_parameters(const js_ast::FormalParameters* p);
    void check_module_item(Span span, bool is_import);
    void check_exports(js_ast::Program& program);
    void check_imports_redeclared();
    std::optional<ScopeId> first_function_scope() const;

    bool counting_;
    std::string_view source_;
    uintptr_t stack_base_;
};

}  // namespace korva::js_semantic
