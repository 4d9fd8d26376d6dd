/*
 * Walks a syntax tree, numbering its nodes, opening scopes, binding declared names to symbols and
 * resolving references, and runs the early-error checks on the way. Visitors bracket their work
 * with enter and leave, and with enter_scope and leave_scope where a scope is needed, which keeps
 * current_node_ and current_scope_ right for everything called in between. A reference is queued
 * in pending_ and tried as scopes close, so a name may be used before it is declared; what remains
 * goes to resolve_all. With counting_ set, the same walk tallies sizes and binds nothing. After an
 * interruption children are skipped, but open brackets are still closed.
 */
#include "korva/js_semantic/walker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace korva::js_semantic {

using namespace js_ast;

// Does not return. Callers rely on that, as leave_scope does when it reads scope_marks_.back()
// right after its test for an empty list.
void internal_error(const char* what) {
    std::fprintf(stderr, "js_semantic::SemanticBuilder: %s\n", what);
    std::abort();
}

void node_pointers_dropped() {
    std::fprintf(stderr,
                 "js_semantic::AstNodes: a node asked for after its pointers were dropped\n");
    std::abort();
}

// True for `(a, b)` and for an empty list; false for `(a = 1)`, `({a})` and `(...a)`.
// parameter_excludes uses it to decide whether a name may repeat.
bool simple_parameters(const FormalParameters* p) {
    if (p->rest) return false;
    for (const FormalParameter& f : p->items)
        if (f.pattern.tag != BindingTag::Identifier || f.initializer) return false;
    return true;
}

namespace {

// The targets that stand for a single place to write to. Array and object patterns are left out,
// because their elements are marked one by one when they are visited.
bool is_simple_target(TargetTag t) {
    return t == TargetTag::Identifier || t == TargetTag::TSAsExpression ||
           t == TargetTag::TSSatisfiesExpression || t == TargetTag::TSNonNullExpression ||
           t == TargetTag::TSTypeAssertion || t == TargetTag::ComputedMemberExpression ||
           t == TargetTag::StaticMemberExpression || t == TargetTag::PrivateFieldExpression;
}

}  // namespace

// ---- interruption ----

bool Walker::poll_interrupt() {
    // Refilled before any return, so that charge gets its cheap path back even when there is no
    // hook to ask.
    poll_budget_ = 4096;
    if (interrupted_) return true;
    if (!hook_ || !hook_->data || !hook_->ops || !hook_->ops->should_interrupt) return false;
    // The flag is set here and not cleared, so later polls return at once without calling the hook
    // again.
    if (hook_->ops->should_interrupt(hook_->data)) interrupted_ = true;
    return interrupted_;
}

bool Walker::charge(uint32_t units) {
    // With 4096 units left, charging 100 leaves 3996 and asks nobody; with 50 left, it polls and
    // the budget starts again at 4096. The strict comparison keeps the unsigned budget from
    // reaching zero or wrapping.
    if (poll_budget_ > units) {
        poll_budget_ -= units;
        return interrupted_;
    }
    return poll_interrupt();
}

// ---- nodes and scopes ----

void Walker::enter(AstKind kind, const void* node, uint32_t* cell, uint8_t own_flags) {
    // The stack used so far is the distance from the base recorded earlier to this frame, which
    // assumes a stack that grows downwards. The test comes before the counting branch, so a
    // counting walk is stopped as well, and too_deep_ makes the stop happen once.
    if (stack_base_ - reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > kStackBudget &&
        !too_deep_) [[unlikely]]
        stop_too_deep(node);
    if (counting_) {
        ++stats.nodes;
        return;
    }
    // The id is the index into four parallel arrays, so all four must grow together below.
    NodeId id = nodes.size();
    const uint8_t flags = node_flags_ | own_flags;
    nodes.records.push_back({kind, flags});
    // This is the scope around the node: a visitor opens the node's own scope after enter, so a
    // function is recorded in the scope that contains it.
    nodes.scopes.push_back(current_scope_);
    nodes.parents.push_back(current_node_);
    nodes.pointers.push_back(node);
    if (cell) *cell = id;
    current_node_ = id;
    // Polls at ids 0, 4096, 8192 and so on. Checks are switched off on interruption, because the
    // rest of the tree will not be seen.
    if (id % 4096 == 0 && poll_interrupt()) check_ = false;
}

// Every node of the tree starts with its span.
void Walker::stop_too_deep(const void* node) {
    too_deep_ = true;
    too_deep_at_ = *static_cast<const Span*>(node);
    // Makes the visitors skip their children, so the recursion unwinds from here without going
    // deeper.
    interrupted_ = true;
    // What is left unvisited could make the later checks report falsely.
    check_ = false;
}

void Walker::enter_scope(uint16_t flags, uint32_t* cell) {
    if (counting_) {
        ++stats.scopes;
        return;
    }
    // Strictness is inherited from the enclosing scope; no other flag is passed down here. A
    // caller adds StrictMode just where it begins.
    flags |= scoping.scope_flags(current_scope_) & scope_flags::StrictMode;
    // The current node becomes the scope's owner, so enter must run first. visit_BlockStatement
    // depends on this to find the clause behind a catch scope.
    ScopeId id = scoping.push_scope(current_scope_, current_node_, flags);
    if (cell) *cell = id;
    current_scope_ = id;
    // Remembers how many references were waiting, so that leave_scope tries just those made since
    // this scope was opened.
    scope_marks_.push_back(static_cast<uint32_t>(pending_.size()));
}

void Walker::leave_scope() {
    if (counting_) return;
    if (scope_marks_.empty()) internal_error("scope left that was never entered");
    // Must run while the scope is still current and before its mark is dropped. References that
    // find nothing stay queued for the parent.
    resolve_leaving(current_scope_, scope_marks_.back());
    scope_marks_.pop_back();
    ScopeId parent = *scoping.scope_parent(current_scope_);
    // A direct eval may read any name visible around it, so the flag climbs one level with each
    // scope left and reaches all the enclosing ones.
    if (scoping.scope_flags(current_scope_) & scope_flags::DirectEval)
        scoping.add_scope_flags(parent, scope_flags::DirectEval);
    current_scope_ = parent;
}

void Walker::mark_simple_target(const AssignmentTarget& t) {
    // An existing Write is kept, so Read and Write together are not cut down to Write alone. For a
    // pattern such as `[a, b]` the flags stay untouched and its elements set their own.
    if (is_simple_target(t.tag) && !(reference_flags_ & reference_flags::Write))
        reference_flags_ = reference_flags::Write;
}

// ---- binding ----

std::optional<SymbolId> Walker::find_conflicting_symbol(ScopeId scope, Span span, NameId name_id,
                                                        uint32_t excludes) {
    // The second lookup finds a `var` that was declared in this block but bound further out. In `{
    // var x; let x; }` the block itself has no x, but declare_var left a record for it, so the
    // `let` meets the `var`.
    std::optional<SymbolId> found = scoping.lookup_in_scope(scope, name_id);
    if (!found) found = hoisting_.find(scope, name_id);
    if (!found) return std::nullopt;
    if (scoping.symbol_flags(*found) & symbol_flags::Function) {
        // The name of a function expression is shadowed by its own body's
        // declarations, never in conflict with them.
        const NodeView decl = nodes.view(scoping.symbol_declaration(*found));
        if (decl.kind == AstKind::Function) {
            FunctionType t = static_cast<const Function*>(decl.node)->type;
            if (t == FunctionType::FunctionExpression ||
                t == FunctionType::TSEmptyBodyFunctionExpression)
                return std::nullopt;
        }
    }
    // An error is given just when the flags clash, but the symbol is returned either way, and the
    // caller merges the new declaration into it.
    if (check_ && (scoping.symbol_flags(*found) & excludes))
        error(diagnostics::redeclaration(scoping.name_text(name_id), scoping.symbol_span(*found),
                                         span));
    return found;
}

// Returns the symbol for a name in one scope: the existing one, widened by the new flags, or a
// fresh one. An illegal redeclaration is reported and then merged too, so the identifier ends up
// with a symbol in all cases.
SymbolId Walker::declare_in_scope(Span span, NameId name, ScopeId scope, uint32_t includes,
                                  uint32_t excludes) {
    // The two tables' entries are far apart in memory: load both at once.
    scoping.prefetch_binding(scope, name);
    hoisting_.prefetch(scope, name);
    if (auto found = find_conflicting_symbol(scope, span, name, excludes)) {
        // Adds to the list that visit_VariableDeclarator and check_function_redeclaration read
        // afterwards to find the previous declaration.
        scoping.record_redeclaration(*found, includes, current_node_, span);
        scoping.add_symbol_flags(*found, includes);
        return *found;
    }
    SymbolId s = scoping.push_symbol(span, name, includes, scope, current_node_);
    scoping.bind_name(scope, name, s);
    return s;
}

// Appends without clearing `out`, in source order: `{a, b: [c, , d = 1], ...e}` gives a, c, d, e.
// Holes in an array are Absent, and of a default value just the left side is followed.
void Walker::pattern_names(BindingPattern p, std::vector<BindingIdentifier*>& out) {
    switch (p.tag) {
        case BindingTag::Identifier:
            out.push_back(p.as<BindingIdentifier>());
            break;
        case BindingTag::Object: {
            auto* o = p.as<ObjectPattern>();
            for (BindingProperty& prop : o->properties) pattern_names(prop.value, out);
            if (o->rest) pattern_names(o->rest->argument, out);
            break;
        }
        case BindingTag::Array: {
            auto* a = p.as<ArrayPattern>();
            for (const BindingPattern el : a->elements) pattern_names(el, out);
            if (a->rest) pattern_names(a->rest->argument, out);
            break;
        }
        case BindingTag::Assignment:
            pattern_names(p.as<AssignmentPattern>()->left, out);
            break;
        case BindingTag::Absent:
            break;
    }
}

void Walker::declare_names(BindingPattern p, uint32_t includes, uint32_t excludes) {
    if (counting_) return;
    // A plain name is by far the simplest pattern and needs no list. The scratch vector below is
    // shared with declare_var, so it must not be in use when this is called.
    if (p.tag == BindingTag::Identifier) {
        BindingIdentifier* id = p.as<BindingIdentifier>();
        id->symbol_id =
            declare_in_scope(id->span, id->name.view(), current_scope_, includes, excludes);
        return;
    }
    std::vector<BindingIdentifier*>& ids = scratch_ids_;
    ids.clear();
    pattern_names(p, ids);
    for (BindingIdentifier* id : ids)
        id->symbol_id =
            declare_in_scope(id->span, id->name.view(), current_scope_, includes, excludes);
}

void Walker::declare_var(BindingPattern p, uint32_t includes) {
    if (counting_) return;
    std::vector<ScopeId>& passed = scratch_scopes_;
    passed.clear();
    ScopeId target = current_scope_;
    // Collects the scopes between the declaration and the one that holds its `var` names. Some
    // enclosing scope has to carry VarScope, as the parent is read without a test.
    while (!(scoping.scope_flags(target) & scope_flags::VarScope)) {
        passed.push_back(target);
        target = *scoping.scope_parent(target);
    }
    std::vector<BindingIdentifier*>& ids = scratch_ids_;
    ids.clear();
    pattern_names(p, ids);
    for (BindingIdentifier* id : ids) {
        std::string_view name = id->name.view();
        const NameId name_id = scoping.intern(name);
        bool merged = false;
        // Innermost scope first. A symbol met on the way out is reused: in `catch (e) { var e; }`
        // the body's scope holds the catch parameter, so the `var` becomes one with it.
        for (ScopeId scope : passed) {
            auto found = find_conflicting_symbol(scope, id->span, name_id, masks::VarExcludes);
            if (!found) continue;
            scoping.record_redeclaration(*found, includes, current_node_, id->span);
            // If the outer scope does not have the name yet, the symbol moves there, as a `var`
            // must be visible in the whole function. If it does, that binding stays.
            if (!scoping.lookup_in_scope(target, name_id)) {
                scoping.unbind_name(scope, name);
                scoping.bind_name(target, name_id, *found);
                scoping.set_symbol_scope(*found, target);
            }
            id->symbol_id = *found;
            merged = true;
            break;
        }
        if (!merged)
            id->symbol_id =
                declare_in_scope(id->span, name_id, target, includes, masks::VarExcludes);
        // Leaves a trace in the scopes passed through, where the name itself is not bound, so that
        // a later `let` of the same name in one of them is seen as a conflict by
        // find_conflicting_symbol.
        for (ScopeId scope : passed) hoisting_.set(scope, name_id, id->symbol_id);
    }
}

void Walker::declare_import(BindingIdentifier& local, bool type_only) {
    if (counting_) return;
    local.symbol_id = declare_in_scope(local.span, local.name.view(), current_scope_,
                                       type_only ? symbol_flags::TypeImport : symbol_flags::Import,
                                       masks::ImportExcludes);
}

// ---- references ----

bool Walker::try_bind_reference(ReferenceId reference, SymbolId symbol) {
    using namespace reference_flags;
    uint8_t r = scoping.reference(reference).flags;
    uint32_t s = scoping.symbol_flags(symbol);
    bool value_use = r & (Read | Write);
    bool namespace_only = (r & Namespace) && !value_use;
    // Returning false is not an error: the caller keeps looking further out. A type reference T
    // passes over an inner `const T` in this way and can bind to an outer `type T`.
    if (namespace_only && !(s & symbol_flags::NamespaceLike) && !(r & ValueAsType)) return false;
    bool accept = (!namespace_only && (s & symbol_flags::Value) && value_use) ||
                  ((s & symbol_flags::Type) && (r & Type)) ||
                  ((s & symbol_flags::ValueOrTypeImport) && (r & ValueAsType));
    if (!accept) return false;
    // Settles a reference that could be a value or a type. `export { A }` carries Read and Type:
    // if A is a value, Type is dropped and Read stays; if it is just a type, Type alone remains.
    uint8_t final_flags =
        (!(s & symbol_flags::Value) || !value_use) ? Type : static_cast<uint8_t>(r & ~Type);
    scoping.bind_reference(reference, symbol, final_flags);
    return true;
}

// Climbs from the reference's own scope to the root in one go, unlike resolve_leaving, which tries
// the single scope being closed.
bool Walker::resolve_one(const Pending& p) {
    // Most references to names that no scope binds are to globals.
    if (!scoping.name_bound_anywhere(p.name)) return false;
    for (std::optional<ScopeId> s = scoping.reference(p.reference).scope; s;
         s = scoping.scope_parent(*s)) {
        if (auto sym = scoping.lookup_in_scope(*s, p.name))
            if (try_bind_reference(p.reference, *sym)) return true;
    }
    return false;
}

// References made inside a parameter list resolve against what is bound so
// far; the rest wait for the end of the pass, which sees the body's names.
void Walker::resolve_parameter_references() {
    if (counting_ || pending_.size() <= mark_) return;
    // The entries are copied out and the list is cut back first, because those that stay
    // unresolved are pushed onto the same list again. Their order is kept.
    std::vector<Pending> taken(pending_.begin() + mark_, pending_.end());
    pending_.resize(mark_);
    for (const Pending& p : taken)
        if (!resolve_one(p)) pending_.push_back(p);
}

void Walker::resolve_leaving(ScopeId scope, uint32_t mark) {
    // With nothing bound here, the whole list passes to the parent unchanged, which spares a walk
    // through it for the many blocks that declare nothing.
    if (!scoping.scope_has_bindings(scope) || mark >= pending_.size()) return;
    // Compacts the list in place, with `kept` never ahead of `i`. With [a, b, c] waiting, a mark
    // of 0 and a scope that binds b, a stays at 0, c moves to 1 and the size becomes 2.
    size_t kept = mark;
    constexpr size_t kAhead = 8;
    // Loads the first eight table entries ahead; the loop below then asks for the entry eight
    // places on, so a lookup seldom has to wait for memory.
    for (size_t i = mark; i < pending_.size() && i < mark + kAhead; ++i)
        scoping.prefetch_binding(scope, pending_[i].name);
    for (size_t i = mark; i < pending_.size(); ++i) {
        if (i + kAhead < pending_.size())
            scoping.prefetch_binding(scope, pending_[i + kAhead].name);
        const Pending p = pending_[i];
        if (scoping.name_bound_anywhere(p.name))
            if (auto sym = scoping.lookup_in_scope(scope, p.name))
                if (try_bind_reference(p.reference, *sym)) continue;
        pending_[kept++] = p;
    }
    pending_.resize(kept);
}

// Every scope but the root has been left, and what is pending was not
// bound on the way out: only the root's bindings are left to look in.
void Walker::resolve_all() {
    std::vector<Pending> list = std::move(pending_);
    pending_.clear();
    const ScopeId root = 0;
    for (const Pending& p : list) {
        bool bound = false;
        if (scoping.name_bound_anywhere(p.name))
            if (auto sym = scoping.lookup_in_scope(root, p.name))
                bound = try_bind_reference(p.reference, *sym);
        // What the root does not bind either is recorded as unresolved, by name. Globals end up
        // here.
        if (!bound) scoping.add_root_unresolved(p.name, p.reference);
    }
    // Has to follow the loop, when the last unresolved reference has been added.
    scoping.finish_root_unresolved();
}

// Runs when the tree has been walked. The program's body is checked for `export =` here, since no
// module block closes around it.
void Walker::final_checks(Program& program) {
    check_class_elements();
    if (!javascript() && checking()) check_export_assignments(program.body);
    if (javascript() && module()) {
        check_exports(program);
        check_imports_redeclared();
    }
}

// ---- names and literals ----

void Walker::visit_Hashbang(Hashbang& n) {
    enter(AstKind::Hashbang, &n, &n.node_id);
    leave();
}

void Walker::visit_Directive(Directive& n) {
    enter(AstKind::Directive, &n, &n.node_id);
    visit(n.expression);
    // body_params_ is the parameter list of the function whose body is being walked, set by
    // parameters_and_body, so a directive can be judged together with that list.
    if (checking()) check_directive(n, body_params_);
    leave();
}

void Walker::visit_StringLiteral(StringLiteral& n) {
    enter(AstKind::StringLiteral, &n, &n.node_id);
    if (checking()) check_string_literal(&n);
    leave();
}

void Walker::visit_NumericLiteral(NumericLiteral& n) {
    enter(AstKind::NumericLiteral, &n, &n.node_id);
    if (checking()) check_number(&n);
    leave();
}

void Walker::visit_IdentifierReference(IdentifierReference& n) {
    // Flags of zero mean that no parent asked for anything special, which is a plain read. They
    // are cleared at once, before the counting branch, so the next identifier does not inherit a
    // write meant for this one.
    uint8_t flags = reference_flags_ ? reference_flags_ : reference_flags::Read;
    reference_flags_ = 0;
    // Returns before enter, so the node has to be tallied here by hand.
    if (counting_) {
        ++stats.nodes;
        ++stats.references;
        return;
    }
    enter(AstKind::IdentifierReference, &n, &n.node_id);
    n.reference_id = scoping.push_reference(n.node_id, current_scope_, flags);
    // Nothing is looked up yet: the declaration may still follow. The reference waits until a
    // scope that binds the name closes.
    pending_.push_back({scoping.intern(n.name.view()), n.reference_id});
    if (checking()) check_identifier_reference(&n, flags);
    leave();
}

void Walker::visit_BindingIdentifier(BindingIdentifier& n) {
    // One per identifier. Redeclared names share a symbol, so this tally can exceed the number of
    // symbols that the names really need.
    if (counting_) ++stats.symbols;
    enter(AstKind::BindingIdentifier, &n, &n.node_id);
    if (checking()) check_binding_identifier(&n);
    leave();
}

void Walker::visit_LabelIdentifier(LabelIdentifier& n) {
    enter(AstKind::LabelIdentifier, &n, &n.node_id);
    if (checking()) check_reserved(n.name.view(), n.span, std::nullopt);
    leave();
}

void Walker::visit_PrivateIdentifier(PrivateIdentifier& n) {
    enter(AstKind::PrivateIdentifier, &n, &n.node_id);
    if (!counting_) record_private_use(n);
    leave();
}

// ---- statements ----

void Walker::visit_BlockStatement(BlockStatement& n) {
    enter(AstKind::BlockStatement, &n, &n.node_id);
    // Taken before enter_scope, which makes the block's own scope the current one.
    ScopeId parent = current_scope_;
    enter_scope(0, &n.scope_id);
    // A catch body takes over the catch parameter's bindings.
    if (!counting_ && (scoping.scope_flags(parent) & scope_flags::CatchClause) &&
        scoping.scope_has_bindings(parent)) {
        // The catch scope binds the names of its parameter and nothing else.
        const NodeView owner = nodes.view(scoping.scope_node(parent));
        if (owner.kind != AstKind::CatchClause) internal_error("catch scope without its clause");
        const CatchClause* clause = static_cast<const CatchClause*>(owner.node);
        std::vector<BindingIdentifier*> names;
        if (clause->has_param) pattern_names(clause->param.pattern, names);
        for (BindingIdentifier* id : names) {
            const std::string_view name = id->name.view();
            // In `catch (e) { let e; }` the parameter now sits in the same scope as the `let`, so
            // the two can be found in conflict. A name that occurs twice in the pattern has
            // already been moved on its second turn, hence the test.
            if (auto sym = scoping.unbind_name(parent, name)) {
                scoping.bind_name(current_scope_, name, *sym);
                scoping.set_symbol_scope(*sym, current_scope_);
            }
        }
    }
    if (!interrupted_) visit(n.body);
    leave_scope();
    leave();
}

namespace {

template <class Jump>
void mark_label_used(std::vector<Walker::Label>& labels, const Jump& j) {
    if (!j.has_label) return;
    // Searched from the innermost label outwards, so of two nested labels with the same name the
    // inner one is marked. A jump to an unknown label marks nothing.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        if (it->name == j.label.name.view()) {
            it->used = true;
            return;
        }
}

}  // namespace

void Walker::visit_BreakStatement(BreakStatement& n) {
    enter(AstKind::BreakStatement, &n, &n.node_id);
    mark_label_used(labels_, n);
    if (n.has_label) visit(n.label);
    // A null label tells check_jump that the jump has none.
    if (checking()) check_jump(n.span, n.has_label ? &n.label : nullptr, false);
    leave();
}

void Walker::visit_ContinueStatement(ContinueStatement& n) {
    enter(AstKind::ContinueStatement, &n, &n.node_id);
    mark_label_used(labels_, n);
    if (n.has_label) visit(n.label);
    if (checking()) check_jump(n.span, n.has_label ? &n.label : nullptr, true);
    leave();
}

void Walker::leave_DoWhileStatement(DoWhileStatement& n) {
    if (checking()) check_statement_body(n.body);
    leave();
}

void Walker::leave_WhileStatement(WhileStatement& n) {
    if (checking()) check_statement_body(n.body);
    leave();
}

void Walker::visit_ForStatement(ForStatement& n) {
    enter(AstKind::ForStatement, &n, &n.node_id);
    // The head and body share this scope, so in `for (let i = 0; i < n; i++)` the test and update
    // see the `let`. A body in braces opens a further scope inside it.
    enter_scope(0, &n.scope_id);
    if (!interrupted_) {
        visit(n.init);
        visit(n.test);
        visit(n.update);
        visit(n.body);
    }
    leave_scope();
    if (checking()) check_statement_body(n.body);
    leave();
}

// Does not call leave(): the two callers do, which lets visit_ForOfStatement run its `await` check
// while the loop is still the current node.
template <class Loop>
void Walker::for_each_loop(AstKind kind, Loop& n) {
    enter(kind, &n, &n.node_id);
    enter_scope(0, &n.scope_id);
    if (!interrupted_) {
        // In `for (x of xs)` x is written, not read. The cast relies on the tags of assignment
        // targets having the same numbers in both enums.
        if (n.left.tag != static_cast<uint8_t>(ForLeftTag::VariableDeclaration))
            mark_simple_target(AssignmentTarget{static_cast<TargetTag>(n.left.tag), n.left.node});
        visit(n.left);
        visit(n.right);
        visit(n.body);
    }
    leave_scope();
    if (checking()) {
        check_statement_body(n.body);
        check_for_left(n.left, kind == AstKind::ForOfStatement);
        check_for_left_annotation(n.left, kind == AstKind::ForInStatement);
    }
}

void Walker::visit_ForInStatement(ForInStatement& n) {
    for_each_loop(AstKind::ForInStatement, n);
    leave();
}

void Walker::visit_ForOfStatement(ForOfStatement& n) {
    for_each_loop(AstKind::ForOfStatement, n);
    if (checking() && n.is_await) check_for_await(&n);
    leave();
}

void Walker::leave_IfStatement(IfStatement& n) {
    // In strict mode `if (a) function f() {}` is an error for either branch. In sloppy mode it is
    // accepted, and visit_Function binds the name without a conflict check. A missing `else` does
    // not match the tag.
    if (checking() && strict()) {
        for (const Statement s : {Statement(n.consequent), Statement(n.alternate)})
            if (s.tag == StatementTag::FunctionDeclaration)
                error(diagnostics::invalid_function_declaration(s.as<Function>()->span));
    }
    leave();
}

void Walker::visit_LabeledStatement(LabeledStatement& n) {
    enter(AstKind::LabeledStatement, &n, &n.node_id);
    // Pushed before the body is walked, so that the jumps inside can find the label and mark it as
    // used.
    if (!counting_) labels_.push_back({n.label.name.view(), current_node_, false});
    visit(n.label);
    if (!interrupted_) visit(n.body);
    if (!counting_) {
        // Must be read before the pop. By the time of the checks below, the label is no longer on
        // the stack, so labels_ holds just the enclosing ones.
        if (!labels_.back().used) unused_labels.push_back(labels_.back().node);
        labels_.pop_back();
        if (checking()) {
            check_duplicate_label(&n);
            check_labeled_function(&n);
        }
    }
    leave();
}

void Walker::visit_SwitchStatement(SwitchStatement& n) {
    enter(AstKind::SwitchStatement, &n, &n.node_id);
    // The discriminant is walked before the scope opens, so in `switch (x) { case 0: let x; }` the
    // first x means an outer one.
    visit(n.discriminant);
    enter_scope(0, &n.scope_id);
    if (!interrupted_) visit(n.cases);
    leave_scope();
    if (checking()) {
        const SwitchCase* first_default = nullptr;
        for (const SwitchCase& c : n.cases) {
            // A case without a test is the `default`. The second one is reported together with the
            // first, and further ones are not.
            if (c.test.node != nullptr) continue;
            if (!first_default) {
                first_default = &c;
                continue;
            }
            error(diagnostics::duplicate_default_clause(first_default->span, c.span));
            break;
        }
    }
    leave();
}

void Walker::visit_CatchClause(CatchClause& n) {
    enter(AstKind::CatchClause, &n, &n.node_id);
    enter_scope(scope_flags::CatchClause, &n.scope_id);
    if (n.has_param && !interrupted_) {
        uint32_t saved_mark = mark_;
        // References made in the parameter, such as default values and computed keys, are counted
        // from here, so they can be resolved before the body declares its names.
        mark_ = static_cast<uint32_t>(pending_.size());
        CatchParameter& p = n.param;
        enter(AstKind::CatchParameter, &p, &p.node_id);
        if (!counting_) {
            if (p.pattern.tag != BindingTag::Identifier) catch_patterns = true;
            if (p.pattern.tag == BindingTag::Identifier) {
                // A plain catch name is created without a conflict check.
                auto* id = p.pattern.as<BindingIdentifier>();
                const NameId name = scoping.intern(id->name.view());
                // A plain name gets a function-scoped flag and a destructured one a block-scoped
                // flag, so the conflict masks can tell `catch (e)` from `catch ([e])` when the
                // body has a `var e`. The scope is new, so a plain name has nothing to clash with.
                id->symbol_id = scoping.push_symbol(
                    id->span, name,
                    symbol_flags::FunctionScopedVariable | symbol_flags::CatchVariable,
                    current_scope_, current_node_);
                scoping.bind_name(current_scope_, name, id->symbol_id);
            } else {
                declare_names(p.pattern,
                              symbol_flags::BlockScopedVariable | symbol_flags::CatchVariable,
                              masks::LetExcludes);
            }
        }
        visit(p.pattern);
        visit(p.type_annotation);
        // Closes the CatchParameter, not the clause. The references are resolved next, and the
        // older mark_ comes back for the parameter list around this statement, if there is one.
        leave();
        resolve_parameter_references();
        mark_ = saved_mark;
    }
    if (!interrupted_) visit(n.body);
    leave_scope();
    leave();
}

void Walker::visit_WithStatement(WithStatement& n) {
    enter(AstKind::WithStatement, &n, &n.node_id);
    // The object is evaluated outside the `with`, so it is walked before the scope opens.
    visit(n.object);
    enter_scope(scope_flags::With, &n.scope_id);
    if (!interrupted_) visit(n.body);
    leave_scope();
    if (checking()) {
        check_statement_body(n.body);
        // The span covers just the four letters of the keyword.
        if (strict() || !javascript())
            error(diagnostics::with_statement({n.span.start, n.span.start + 4}));
    }
    leave();
}

void Walker::visit_VariableDeclarator(VariableDeclarator& n) {
    enter(AstKind::VariableDeclarator, &n, &n.node_id);
    bool declare = false;
    if (!counting_) {
        // The `declare` modifier is stored on the declaration, so it has to be read from the
        // parent node.
        const NodeView parent = nodes.view(nodes.parents[current_node_]);
        if (parent.kind == AstKind::VariableDeclaration)
            declare = static_cast<const VariableDeclaration*>(parent.node)->declare;
    }
    uint32_t ambient = declare ? symbol_flags::Ambient : 0;
    // A `var` climbs to the nearest scope that holds such names. The others stay in the current
    // scope, and all of them except `let` count as constant.
    if (n.kind == VariableDeclarationKind::Var) {
        declare_var(n.id, symbol_flags::FunctionScopedVariable | ambient);
    } else {
        uint32_t includes = symbol_flags::BlockScopedVariable | ambient;
        if (n.kind != VariableDeclarationKind::Let) includes |= symbol_flags::ConstVariable;
        declare_names(n.id, includes, masks::LetExcludes);
    }
    if (!interrupted_) {
        visit(n.id);
        visit(n.type_annotation);
        visit(n.init);
    }
    // A var after a function of the same name in a block or at module level.
    if (checking() && n.kind == VariableDeclarationKind::Var && javascript()) {
        uint16_t f = scoping.scope_flags(current_scope_);
        // Function scopes and the top level of a script are left out, because there a `var` may
        // share its name with a function.
        if (!(f & (scope_flags::Top | scope_flags::Function)) ||
            ((f & scope_flags::Top) && module())) {
            std::vector<BindingIdentifier*> ids;
            pattern_names(n.id, ids);
            for (BindingIdentifier* id : ids) {
                // The newest entry belongs to this `var`, so the one before it is the previous
                // declaration. In `{ function f() {} var f; }` that entry has the Function flag
                // and is reported.
                const auto& list = scoping.symbol_redeclarations(id->symbol_id);
                if (list.size() >= 2 && (list[list.size() - 2].flags & symbol_flags::Function))
                    error(diagnostics::redeclaration(id->name.view(), list[list.size() - 2].span,
                                                     id->span));
            }
        }
    }
    leave();
}

void Walker::leave_VariableDeclaration(VariableDeclaration& n) {
    if (checking()) check_using(&n);
    leave();
}

// ---- functions ----

void Walker::visit_FormalParameters(FormalParameters& n) {
    enter(AstKind::FormalParameters, &n, &n.node_id);
    if (!interrupted_) {
        visit(n.items);
        visit(n.rest);
    }
    if (checking()) check_parameters(&n);
    leave();
}

namespace {

// Parameters may repeat only in sloppy functions with simple lists.
uint32_t parameter_excludes(const FormalParameters& list, bool strict) {
    // `function f(a, a) {}` in sloppy code gets the lenient mask. `(a, a = 1)` is not a simple
    // list, so it gets the strict one, as do arrows and strict functions.
    bool unique = list.kind == FormalParameterKind::UniqueFormalParameters ||
                  list.kind == FormalParameterKind::ArrowFormalParameters || strict ||
                  !simple_parameters(&list);
    return unique ? masks::ParamUniqueExcludes : masks::ParamExcludes;
}

}  // namespace

void Walker::visit_FormalParameter(FormalParameter& n) {
    enter(AstKind::FormalParameter, &n, &n.node_id);
    if (!counting_) {
        // A parameter needs its list to choose the mask, so it must be a direct child of
        // FormalParameters. The strictness is right already: the function's scope got StrictMode
        // from the body's directives before the parameters were walked.
        NodeId parent = nodes.parents[current_node_];
        if (nodes.records[parent].kind != AstKind::FormalParameters)
            internal_error("internal error: entered unreachable code");
        auto* list = static_cast<const FormalParameters*>(nodes.node(parent));
        declare_names(n.pattern, symbol_flags::FunctionScopedVariable,
                      parameter_excludes(*list, strict()));
    }
    if (!interrupted_) {
        visit(n.decorators);
        visit(n.pattern);
        visit(n.type_annotation);
        visit(n.initializer);
    }
    leave();
}

void Walker::visit_FormalParameterRest(FormalParameterRest& n) {
    enter(AstKind::FormalParameterRest, &n, &n.node_id);
    if (!counting_) {
        NodeId parent = nodes.parents[current_node_];
        if (nodes.records[parent].kind != AstKind::FormalParameters)
            internal_error("internal error: entered unreachable code");
        // A list with a rest element is never simple, so the unique mask applies here and
        // `function f(a, ...a) {}` is a conflict even in sloppy code.
        auto* list = static_cast<const FormalParameters*>(nodes.node(parent));
        declare_names(n.rest.argument, symbol_flags::FunctionScopedVariable,
                      parameter_excludes(*list, strict()));
    }
    if (!interrupted_) {
        visit(n.decorators);
        visit(n.rest);
        visit(n.type_annotation);
    }
    leave();
}

// Opens no scope of its own: the body's declarations go straight into the function's scope, beside
// the parameters.
void Walker::visit_FunctionBody(FunctionBody& n) {
    enter(AstKind::FunctionBody, &n, &n.node_id);
    if (!interrupted_) {
        visit(n.directives);
        visit(n.statements);
    }
    leave();
}

// The references of a parameter list resolve as soon as it has been walked
// (against what is bound so far), before the body declares its names.
template <class F>
void Walker::parameters_and_body(F& f) {
    uint32_t saved_mark = mark_;
    // Set to the current length so that just this list's references are tried early. The old mark
    // is put back for a function nested in another's default value.
    mark_ = static_cast<uint32_t>(pending_.size());
    if (!interrupted_) {
        visit(f.type_parameters);
        if constexpr (requires { f.this_param; }) visit(f.this_param);
        visit(f.params);
        visit(f.return_type);
    }
    // In `function f(a = b) { var b; }` b is tried before the body's `var` exists, so it binds to
    // an outer b that is already declared. If there is none, it goes back on the queue.
    if (!f.params->items.empty() || f.params->rest || f.return_type) resolve_parameter_references();
    mark_ = saved_mark;
    // Saved because functions nest: after an inner body, later directives must see the outer list
    // again.
    const FormalParameters* saved_params = body_params_;
    body_params_ = f.params;
    if (!interrupted_) visit(f.body);
    body_params_ = saved_params;
}

// A declaration binds its name in the enclosing scope before its own scope
// opens; an expression binds it inside its own scope.
void Walker::visit_Function(Function& f) {
    // Taken and cleared at once, so a function nested inside a getter or constructor does not
    // receive the flags meant for the outer one.
    uint16_t extra_flags = next_function_flags_;
    next_function_flags_ = 0;
    uint8_t own = f.type == FunctionType::FunctionDeclaration ? node_flags::DeclaredFunction : 0;
    if (!f.async && !f.generator) own |= node_flags::PlainFunction;
    enter(AstKind::Function, &f, &f.node_id, own);
    // enter_YieldExpression marks the node stored here, so the outer function has to be restored
    // once this one is done.
    NodeId saved_function = function_node_;
    if (!counting_) function_node_ = current_node_;
    bool declaration =
        f.type == FunctionType::FunctionDeclaration || f.type == FunctionType::TSDeclareFunction;
    bool sloppy_if = false;
    if (!counting_) {
        const NodeView parent = nodes.view(nodes.parents[current_node_]);
        // For `if (a) function f() {}` in sloppy code the exclusion mask becomes 0, so no
        // redeclaration is reported, and the check at the end is skipped too.
        sloppy_if = parent.kind == AstKind::IfStatement && !strict();
    }
    if (f.has_id && declaration) bind_function_name(f, sloppy_if ? 0 : masks::FunctionExcludes);
    uint16_t flags = scope_flags::Function | extra_flags;
    // The directives are read before the body is walked, because a `"use strict"` also governs the
    // name checks of the parameters. An overload signature has no body, hence the first test.
    if (f.body && has_use_strict_in_directives(f.body->directives))
        flags |= scope_flags::StrictMode;
    enter_scope(flags, &f.scope_id);
    if (f.has_id && !declaration && !counting_)
        f.id.symbol_id = declare_in_scope(f.id.span, f.id.name.view(), current_scope_,
                                          symbol_flags::Function, masks::FunctionExcludes);
    if (f.has_id) visit(f.id);
    parameters_and_body(f);
    leave_scope();
    // Placed after leave_scope, so that current_scope_ is again the scope in which the function
    // was declared.
    if (checking() && javascript() && f.has_id && f.type == FunctionType::FunctionDeclaration &&
        !sloppy_if)
        check_function_redeclaration(f);
    function_node_ = saved_function;
    leave();
}

void Walker::bind_function_name(Function& f, uint32_t excludes) {
    if (counting_) return;
    std::string_view name = f.id.name.view();
    uint32_t includes = symbol_flags::Function | (f.declare ? symbol_flags::Ambient : 0);
    // Outside JavaScript the caller's mask is set aside, including the 0 of a sloppy `if`.
    if (!javascript()) excludes = 0x1C03;
    SymbolId s = declare_in_scope(f.id.span, name, current_scope_, includes, excludes);
    f.id.symbol_id = s;
    if (f.pure) scoping.mark_no_side_effects(s);
    // Sloppy-mode block functions are also visible in the enclosing function.
    if (javascript() && !f.async && !f.generator &&
        !(scoping.scope_flags(current_scope_) & 0x0037)) {
        ScopeId v = current_scope_;
        while (!(scoping.scope_flags(v) & scope_flags::VarScope)) v = *scoping.scope_parent(v);
        // If the function scope has the name already, the block's function keeps to its block.
        // Otherwise the symbol moves out, and the record in hoisting_ lets a later `let` in the
        // block still find it.
        if (!scoping.scope_binds(v, name)) {
            scoping.transfer_binding(current_scope_, v, name);
            scoping.set_symbol_scope(s, v);
            hoisting_.set(current_scope_, scoping.intern(name), s);
        }
    }
}

void Walker::check_function_redeclaration(Function& f) {
    const auto& list = scoping.symbol_redeclarations(f.id.symbol_id);
    if (list.size() < 2) return;
    // The last entry is the declaration being checked, so this is the one before it. The tests
    // below return for the combinations that are allowed, and what gets past them is an error.
    const Redeclaration& prev = list[list.size() - 2];
    uint16_t scope = scoping.scope_flags(current_scope_);
    if (prev.flags & symbol_flags::BlockScopedVariable) return;
    bool var_like = prev.flags & (symbol_flags::FunctionScopedVariable | symbol_flags::Function);
    // Directly in a function, a static block or a script's top level, a function may follow a
    // `var` or another function of the same name. In a block or a module it goes on to the tests
    // below.
    if (var_like && (scope & (scope_flags::Function | scope_flags::ClassStaticBlock))) return;
    if (var_like && (scope & scope_flags::Top) && !module()) return;
    // Sloppy blocks allow two plain functions with one name. `{ function f() {} async function f()
    // {} }` is still reported, as one of them is async.
    if (!(scope & scope_flags::StrictMode) && !f.async && !f.generator) {
        const NodeView p = nodes.view(prev.declaration);
        if (p.kind == AstKind::Function) {
            auto* pf = static_cast<const Function*>(p.node);
            if (!pf->async && !pf->generator) return;
        }
    }
    error(diagnostics::redeclaration(f.id.name.view(), prev.span, f.id.span));
}

void Walker::visit_ArrowFunctionExpression(ArrowFunctionExpression& n) {
    // Arrows have no name to bind and leave function_node_ alone; otherwise they follow the path
    // of visit_Function.
    enter(AstKind::ArrowFunctionExpression, &n, &n.node_id,
          n.async ? 0 : node_flags::PlainFunction);
    uint16_t flags = scope_flags::Function | scope_flags::Arrow;
    if (n.body && has_use_strict_in_directives(n.body->directives))
        flags |= scope_flags::StrictMode;
    enter_scope(flags, &n.scope_id);
    parameters_and_body(n);
    leave_scope();
    leave();
}

void Walker::visit_ObjectProperty(ObjectProperty& n) {
    enter(AstKind::ObjectProperty, &n, &n.node_id);
    if (!interrupted_) {
        visit(n.key);
        // Set after the key is walked, so that a function inside a computed key does not take the
        // accessor flag. It is cleared again afterwards in case the value did not consume it.
        if (n.value.tag == ExpressionTag::FunctionExpression && n.kind != PropertyKind::Init)
            next_function_flags_ =
                n.kind == PropertyKind::Get ? scope_flags::GetAccessor : scope_flags::SetAccessor;
        visit(n.value);
        next_function_flags_ = 0;
    }
    leave();
}

// ---- classes ----

void Walker::visit_Class(Class& c) {
    enter(AstKind::Class, &c, &c.node_id);
    node_flags_ |= node_flags::Class;
    bool declaration = c.type == ClassType::ClassDeclaration;
    uint32_t includes = symbol_flags::Class | (c.declare ? symbol_flags::Ambient : 0);
    // A declaration binds its name outside the class, and an expression inside the class's own
    // scope, so the name of a class expression is not visible around it.
    if (c.has_id && declaration && !counting_)
        c.id.symbol_id = declare_in_scope(c.id.span, c.id.name.view(), current_scope_, includes,
                                          masks::ClassExcludes);
    // Decorators are walked before the scope opens, so they are outside the strict code of the
    // class and do not see the name of a class expression.
    if (!interrupted_) visit(c.decorators);
    enter_scope(scope_flags::StrictMode, &c.scope_id);
    if (c.has_id && !declaration && !counting_)
        c.id.symbol_id = declare_in_scope(c.id.span, c.id.name.view(), current_scope_, includes,
                                          masks::ClassExcludes);
    if (!interrupted_) {
        if (c.has_id) visit(c.id);
        visit(c.type_parameters);
        visit(c.super_class);
        visit(c.super_type_arguments);
        for (TSClassImplements& i : c.implements) {
            // Set again for each entry, because the first identifier visited clears it.
            reference_flags_ = reference_flags::Type;
            visit(i);
        }
        reference_flags_ = 0;
        visit(c.body);
    }
    leave_scope();
    if (!counting_) {
        leave_class();
        if (checking()) {
            // Both checks run with the class scope closed and the class node still current.
            check_class(c);
            check_typescript_class(c);
        }
    }
    node_flags_ &= static_cast<uint8_t>(~node_flags::Class);
    leave();
}

void Walker::visit_ClassBody(ClassBody& n) {
    enter(AstKind::ClassBody, &n, &n.node_id);
    if (!counting_) register_class(n);
    if (!interrupted_) visit(n.body);
    leave();
}

void Walker::visit_MethodDefinition(MethodDefinition& n) {
    enter(AstKind::MethodDefinition, &n, &n.node_id);
    if (!interrupted_) {
        visit(n.decorators);
        visit(n.key);
        // The key has been walked by now, so the flag reaches the method's own function and not
        // one inside a computed key. Other methods pass 0.
        next_function_flags_ = n.kind == MethodDefinitionKind::Constructor
                                   ? scope_flags::Constructor
                               : n.kind == MethodDefinitionKind::Get ? scope_flags::GetAccessor
                               : n.kind == MethodDefinitionKind::Set ? scope_flags::SetAccessor
                                                                     : 0;
        visit(n.value);
        next_function_flags_ = 0;
    }
    leave();
}

void Walker::visit_StaticBlock(StaticBlock& n) {
    enter(AstKind::StaticBlock, &n, &n.node_id);
    // The flag makes the block count like a function body when check_function_redeclaration looks
    // at repeated names.
    enter_scope(scope_flags::ClassStaticBlock, &n.scope_id);
    if (!interrupted_) visit(n.body);
    leave_scope();
    leave();
}

// ---- expressions ----

void Walker::visit_CallExpression(CallExpression& n) {
    enter(AstKind::CallExpression, &n, &n.node_id);
    // `eval(...)` called by its plain name (parentheses and type wrappers
    // allowed) is a direct eval; `(0, eval)(...)`, `x.eval(...)` and
    // `eval?.(...)` are not.
    if (!counting_ && !n.optional) {
        Expression callee = n.callee;
        // Takes off one wrapper per turn: `(eval as any)(s)` goes from parentheses to the `as`
        // expression to the identifier. A sequence expression is not a wrapper, so `(0, eval)(s)`
        // stops there.
        while (true) {
            if (callee.tag == ExpressionTag::ParenthesizedExpression)
                callee = callee.as<ParenthesizedExpression>()->expression;
            else if (callee.tag == ExpressionTag::TSAsExpression)
                callee = callee.as<TSAsExpression>()->expression;
            else if (callee.tag == ExpressionTag::TSSatisfiesExpression)
                callee = callee.as<TSSatisfiesExpression>()->expression;
            else if (callee.tag == ExpressionTag::TSNonNullExpression)
                callee = callee.as<TSNonNullExpression>()->expression;
            else if (callee.tag == ExpressionTag::TSTypeAssertion)
                callee = callee.as<TSTypeAssertion>()->expression;
            else if (callee.tag == ExpressionTag::TSInstantiationExpression)
                callee = callee.as<TSInstantiationExpression>()->expression;
            else
                break;
        }
        // Goes by the name alone, without resolving it, so a call to a local variable named `eval`
        // sets the flag as well. leave_scope then hands it on to the enclosing scopes.
        if (callee.tag == ExpressionTag::IdentifierReference &&
            callee.as<IdentifierReference>()->name.view() == "eval")
            scoping.add_scope_flags(current_scope_, scope_flags::DirectEval);
    }
    if (!interrupted_) {
        visit(n.callee);
        visit(n.type_arguments);
        visit(n.arguments);
    }
    leave();
}

void Walker::visit_AssignmentExpression(AssignmentExpression& n) {
    enter(AstKind::AssignmentExpression, &n, &n.node_id);
    if (!interrupted_) {
        // `a += 1` reads and writes a, while `a = 1` just writes it. The flags are cleared before
        // the right side is walked, so its names count as reads.
        if (n.op != AssignmentOperator::Assign)
            reference_flags_ = reference_flags::Read | reference_flags::Write;
        else
            mark_simple_target(n.left);
        visit(n.left);
        reference_flags_ = 0;
        visit(n.right);
    }
    if (checking()) check_assignment(&n);
    leave();
}

void Walker::visit_UpdateExpression(UpdateExpression& n) {
    enter(AstKind::UpdateExpression, &n, &n.node_id);
    // In `x++` the value is both used and changed. For `a.b++` the Write is taken off again on
    // entering the member expression, so a is just read.
    reference_flags_ = reference_flags::Read | reference_flags::Write;
    if (!interrupted_) visit(n.argument);
    reference_flags_ = 0;
    leave();
}

void Walker::visit_ArrayAssignmentTarget(ArrayAssignmentTarget& n) {
    enter(AstKind::ArrayAssignmentTarget, &n, &n.node_id);
    if (!interrupted_) {
        for (auto& el : n.elements) {
            mark_simple_target(el);
            visit(el);
            // A target that did not consume its flags must not pass them on to the next element.
            reference_flags_ = 0;
        }
        visit(n.rest);
    }
    leave();
}

void Walker::visit_AssignmentTargetRest(AssignmentTargetRest& n) {
    enter(AstKind::AssignmentTargetRest, &n, &n.node_id);
    mark_simple_target(n.target);
    if (!interrupted_) visit(n.target);
    reference_flags_ = 0;
    leave();
}

void Walker::visit_AssignmentTargetWithDefault(AssignmentTargetWithDefault& n) {
    enter(AstKind::AssignmentTargetWithDefault, &n, &n.node_id);
    if (!interrupted_) {
        mark_simple_target(n.binding);
        visit(n.binding);
        // Cleared before the default value, so `[a = b] = c` writes a and reads b.
        reference_flags_ = 0;
        visit(n.init);
    }
    leave();
}

void Walker::visit_AssignmentTargetPropertyIdentifier(AssignmentTargetPropertyIdentifier& n) {
    enter(AstKind::AssignmentTargetPropertyIdentifier, &n, &n.node_id);
    if (!interrupted_) {
        // The identifier clears this flag when it is visited, so the default value in `({a = b} =
        // c)` is read.
        reference_flags_ = reference_flags::Write;
        visit(n.binding);
        visit(n.init);
    }
    leave();
}

void Walker::visit_AssignmentTargetPropertyProperty(AssignmentTargetPropertyProperty& n) {
    enter(AstKind::AssignmentTargetPropertyProperty, &n, &n.node_id);
    if (!interrupted_) {
        // The key is walked before the target is marked, so in `({[k]: v} = o)` k is read and v is
        // written.
        visit(n.name);
        mark_simple_target(n.binding);
        visit(n.binding);
        reference_flags_ = 0;
    }
    leave();
}

// The object of a member expression is read, also when the member is assigned.
bool Walker::enter_ComputedMemberExpression(ComputedMemberExpression& n) {
    // With Write removed, `a.b = 1` leaves no flags, which visit_IdentifierReference takes as a
    // read of a; `a.b += 1` keeps Read.
    reference_flags_ &= static_cast<uint8_t>(~reference_flags::Write);
    return enter_any(AstKind::ComputedMemberExpression, &n, &n.node_id);
}

bool Walker::enter_StaticMemberExpression(StaticMemberExpression& n) {
    reference_flags_ &= static_cast<uint8_t>(~reference_flags::Write);
    return enter_any(AstKind::StaticMemberExpression, &n, &n.node_id);
}

bool Walker::enter_PrivateFieldExpression(PrivateFieldExpression& n) {
    reference_flags_ &= static_cast<uint8_t>(~reference_flags::Write);
    return enter_any(AstKind::PrivateFieldExpression, &n, &n.node_id);
}

void Walker::leave_PrivateFieldExpression(PrivateFieldExpression& n) {
    if (checking() && n.object.tag == ExpressionTag::Super)
        error(diagnostics::super_private(n.span));
    leave();
}

void Walker::leave_UnaryExpression(UnaryExpression& n) {
    if (checking() && n.op == UnaryOperator::Delete) check_delete(&n);
    leave();
}

void Walker::leave_AwaitExpression(AwaitExpression& n) {
    if (checking()) check_await_or_yield(n.span, true);
    leave();
}

bool Walker::enter_YieldExpression(YieldExpression& n) {
    bool walk = enter_any(AstKind::YieldExpression, &n, &n.node_id);
    // function_node_ need not be a function when the yield stands outside one, so the kind is
    // tested before the record is marked.
    if (!counting_ && nodes.records[function_node_].kind == AstKind::Function)
        nodes.records[function_node_].flags |= node_flags::HasYield;
    return walk;
}

void Walker::leave_YieldExpression(YieldExpression& n) {
    if (checking()) check_await_or_yield(n.span, false);
    leave();
}

void Walker::leave_MetaProperty(MetaProperty& n) {
    if (checking()) check_meta_property(&n);
    leave();
}

void Walker::visit_Super(Super& n) {
    enter(AstKind::Super, &n, &n.node_id);
    if (checking()) check_super(&n);
    leave();
}

void Walker::leave_ObjectExpression(ObjectExpression& n) {
    if (checking()) check_object_expression(&n);
    leave();
}

// ---- module items ----

void Walker::visit_ImportDeclaration(ImportDeclaration& n) {
    enter(AstKind::ImportDeclaration, &n, &n.node_id);
    if (!interrupted_) {
        if (n.has_specifiers) visit(n.specifiers);
        visit(n.source);
        visit(n.with_clause);
    }
    if (checking()) check_module_item(n.span, true);
    leave();
}

namespace {

bool type_only_import(const AstNodes& nodes, NodeId specifier) {
    // `import type { A }` keeps the marker on the declaration and `import { type A }` on the
    // specifier. This helper covers the first form, and visit_ImportSpecifier adds the second.
    const NodeView parent = nodes.view(nodes.parents[specifier]);
    return parent.kind == AstKind::ImportDeclaration &&
           static_cast<const ImportDeclaration*>(parent.node)->import_kind ==
               ImportOrExportKind::Type;
}

}  // namespace

void Walker::visit_ImportSpecifier(ImportSpecifier& n) {
    enter(AstKind::ImportSpecifier, &n, &n.node_id);
    if (!counting_)
        declare_import(n.local, n.import_kind == ImportOrExportKind::Type ||
                                    type_only_import(nodes, current_node_));
    visit(n.imported);
    visit(n.local);
    leave();
}

void Walker::visit_ImportDefaultSpecifier(ImportDefaultSpecifier& n) {
    enter(AstKind::ImportDefaultSpecifier, &n, &n.node_id);
    if (!counting_) declare_import(n.local, type_only_import(nodes, current_node_));
    visit(n.local);
    leave();
}

void Walker::visit_ImportNamespaceSpecifier(ImportNamespaceSpecifier& n) {
    enter(AstKind::ImportNamespaceSpecifier, &n, &n.node_id);
    if (!counting_) declare_import(n.local, type_only_import(nodes, current_node_));
    visit(n.local);
    leave();
}

void Walker::visit_ExportNamedDeclaration(ExportNamedDeclaration& n) {
    enter(AstKind::ExportNamedDeclaration, &n, &n.node_id);
    if (!interrupted_) {
        visit(n.declaration);
        if (n.has_source) visit(n.source);
        visit(n.specifiers);
        visit(n.with_clause);
    }
    if (checking()) check_module_item(n.span, false);
    leave();
}

void Walker::visit_ExportSpecifier(ExportSpecifier& n) {
    enter(AstKind::ExportSpecifier, &n, &n.node_id);
    bool local_export = false;
    bool type_only = n.export_kind == ImportOrExportKind::Type;
    if (!counting_) {
        const NodeView parent = nodes.view(nodes.parents[current_node_]);
        if (parent.kind == AstKind::ExportNamedDeclaration) {
            auto* decl = static_cast<const ExportNamedDeclaration*>(parent.node);
            // In `export { a } from "m"` the names belong to the other module, so the reference
            // flags stay unset.
            local_export = !decl->has_source;
            type_only = type_only || decl->export_kind == ImportOrExportKind::Type;
        }
    }
    uint8_t saved_flags = node_flags_;
    node_flags_ |= node_flags::ExportSpecifier;
    // An exported name may be a value or a type, so both flags are offered and try_bind_reference
    // settles which applies. With `export type` just a type will do.
    if (local_export)
        reference_flags_ =
            type_only ? reference_flags::Type : reference_flags::Read | reference_flags::Type;
    visit(n.local);
    reference_flags_ = 0;
    visit(n.exported);
    node_flags_ = saved_flags;
    leave();
}

void Walker::visit_ExportDefaultDeclaration(ExportDefaultDeclaration& n) {
    enter(AstKind::ExportDefaultDeclaration, &n, &n.node_id);
    // `export default A` may name a type as well as a value. The raw tag is compared because the
    // declaration can also be a function or a class, and those need no flags.
    if (n.declaration.raw() == static_cast<uint8_t>(ExpressionTag::IdentifierReference))
        reference_flags_ = reference_flags::Read | reference_flags::Type;
    if (!interrupted_) visit(n.declaration);
    reference_flags_ = 0;
    if (checking()) check_module_item(n.span, false);
    leave();
}

void Walker::leave_ExportAllDeclaration(ExportAllDeclaration& n) {
    if (checking()) check_module_item(n.span, false);
    leave();
}

}  // namespace korva::js_semantic
