// The class table: each class's named elements, the private names used in
// its body and their resolution through the enclosing classes, and the
// checks of class bodies.
#include "korva/js_semantic/walker.h"

namespace korva::js_semantic {

using namespace js_ast;

namespace {

// Works for each kind of key because the node is read as a `Span`, which relies on key nodes
// beginning with one.
Span key_span(const PropertyName& key) {
    return *static_cast<const Span*>(key.node);
}

bool private_key(const PropertyName& key) {
    return key.tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier);
}

// The record of a named class member; none for static blocks, index
// signatures, constructors, body-less methods and keys without a name.
std::optional<ClassElement> element_of(const js_ast::ClassElement& member) {
    // Stays empty until a case below fills it. Every path that reaches the dereference has set it,
    // as the default case returns.
    std::optional<PropertyName> key;
    ClassElement e;
    switch (member.tag) {
        case ClassElementTag::MethodDefinition: {
            auto* m = member.as<MethodDefinition>();
            // Overload signatures have no body and are dropped here, so they do not count as
            // duplicates of the implementation.
            if (m->kind == MethodDefinitionKind::Constructor || m->value == nullptr ||
                m->value->body == nullptr)
                return std::nullopt;
            // A getter or setter keeps the method bit and adds its own, so the halves of a pair
            // have different kinds.
            e.kind = element_kind::Method |
                     (m->kind == MethodDefinitionKind::Get   ? element_kind::Getter
                      : m->kind == MethodDefinitionKind::Set ? element_kind::Setter
                                                             : 0);
            e.is_static = m->static_;
            key = m->key;
            break;
        }
        case ClassElementTag::PropertyDefinition: {
            auto* p = member.as<PropertyDefinition>();
            e.kind = element_kind::Property;
            e.is_static = p->static_;
            key = p->key;
            break;
        }
        case ClassElementTag::AccessorProperty: {
            auto* p = member.as<AccessorProperty>();
            e.kind = element_kind::Accessor;
            e.is_static = p->static_;
            key = p->key;
            break;
        }
        default:
            return std::nullopt;
    }
    // The private flag is kept apart from the name, so that `#a` and `a` can be told apart later.
    if (private_key(*key)) {
        e.is_private = true;
        e.name = std::string(key->as<PrivateIdentifier>()->name.view());
    } else if (auto name = static_name(*key)) {
        e.name = std::move(*name);
    } else {
        // A computed key such as `[f()]` has no name known in advance, so it cannot be compared
        // and gets no record.
        return std::nullopt;
    }
    e.span = key_span(*key);
    return e;
}

// Tests the get and set bits only. An `accessor` field has a kind of its own and does not count
// here.
bool is_accessor(uint8_t kind) {
    return kind & (element_kind::Getter | element_kind::Setter);
}

}  // namespace

void Walker::register_class(ClassBody& body) {
    // The id is the size before anything is added. Each list below must then grow by exactly one,
    // `class_scopes_` included, or the later lookups by id would hit the wrong class.
    ClassId id = classes.size();
    classes.declarations.push_back(nodes.parents[current_node_]);
    // Has to read `current` before it is replaced below, since it still names the enclosing class.
    // An outermost class gets no entry.
    if (classes.current) classes.parents.emplace(id, *classes.current);
    classes.elements.emplace_back();
    classes.private_names.emplace_back();
    classes.references.emplace_back();
    class_scopes_.push_back(current_scope_);
    classes.current = id;
    // Indexes the whole body at once, so a use of `#x` can find a member declared further down.
    for (const js_ast::ClassElement member : body.body) {
        std::optional<ClassElement> e = element_of(member);
        if (!e) continue;
        // The position the element will take when it is appended at the end of this pass.
        uint32_t index = static_cast<uint32_t>(classes.elements[id].size());
        if (e->is_private) {
            auto& map = classes.private_names[id];
            auto it = map.find(e->name);
            if (it == map.end()) it = map.emplace(e->name, std::vector<uint32_t>{}).first;
            // One name may hold several indices: for `get #x` at 0 and `set #x` at 3 the list is
            // {0, 3}.
            it->second.push_back(index);
        }
        classes.elements[id].push_back(std::move(*e));
    }
}

void Walker::record_private_use(PrivateIdentifier& id) {
    AstKind parent = nodes.records[nodes.parents[current_node_]].kind;
    if (!classes.current) {
        // No class is left to wait for, so the name is judged at once.
        if (checking() && !outer_private_name(id.name.view()))
            error(diagnostics::private_name_outside_class(id.name.view(), id.span));
        return;
    }
    // Only uses are recorded; a private name that is the key of a member has another parent and is
    // a declaration.
    if (parent != AstKind::ComputedMemberExpression && parent != AstKind::StaticMemberExpression &&
        parent != AstKind::PrivateFieldExpression && parent != AstKind::PrivateInExpression)
        return;
    ClassId cls = *classes.current;
    PrivateReference ref{{}, current_node_, std::string(id.name.view()), id.span};
    // Looks only in the innermost class. If the name belongs to an outer one the reference is
    // stored without elements, and leave_class looks further.
    auto it = classes.private_names[cls].find(id.name.view());
    if (it != classes.private_names[cls].end()) {
        for (uint32_t index : it->second) {
            ref.elements.push_back(index);
            // A field stands alone, so the first one ends the list. Otherwise up to two entries
            // are taken, enough for a getter and its setter.
            uint8_t kind = classes.elements[cls][index].kind;
            if ((kind & (element_kind::Property | element_kind::Accessor)) ||
                ref.elements.size() == 2)
                break;
        }
    }
    classes.references[cls].push_back(std::move(ref));
}

// Resolves the private names used in the class that ends here through the
// class and the classes around it.
void Walker::leave_class() {
    if (!classes.current) return;
    ClassId cls = *classes.current;
    if (checking()) {
        // `count` is asked for each class from the inside out, so a use in an inner class may
        // refer to a name of an outer one.
        for (const PrivateReference& ref : classes.references[cls]) {
            bool found = false;
            bool stop = false;
            for (std::optional<ClassId> c = cls; c && !found; c = classes.parent(*c)) {
                if (charge(1)) {
                    stop = true;
                    break;
                }
                found = classes.private_names[*c].count(ref.name) != 0;
            }
            // Out of budget: the remaining names go unreported, but control still reaches the last
            // line, which has to restore `current`.
            if (stop) break;
            if (found || outer_private_name(ref.name)) continue;
            SuggestionSearch search(ref.name);
            bool searching = true;
            // Offers the private names of the class and those around it. `searching` carries the
            // stop signal out of the inner loop, whose `break` leaves only one level.
            for (std::optional<ClassId> c = cls; c && searching; c = classes.parent(*c))
                for (const ClassElement& e : classes.elements[*c])
                    if (e.is_private && !(searching = search.offer(e.name))) break;
            error(diagnostics::undeclared_private_field(ref.name, search.result(), ref.span));
        }
    }
    // Undoes what register_class set. It must run even when checking is off, or later members and
    // classes would be attached to the wrong class.
    classes.current = classes.parent(cls);
}

// Two elements of one class with the same name: a private name may be
// declared once, or as one getter and one setter of the same placement. Per
// name the pass keeps what it has seen so far, so a third accessor after a
// getter/setter pair is a duplicate too.
void Walker::check_class_elements() {
    struct Seen {
        uint32_t count = 0;
        uint8_t kind = 0;  // of the only element, while there is one
        bool is_static = false;
        // Index of the latest element with the name; a further duplicate is reported against that
        // one.
        uint32_t last = 0;
    };
    for (ClassId cls = 0; cls < classes.size(); ++cls) {
        // New maps for each class, with private and public names apart, since `#a` and `a` do not
        // clash.
        NameMap<Seen> seen_private, seen_public;
        const std::vector<ClassElement>& elements = classes.elements[cls];
        for (uint32_t i = 0; i < elements.size(); ++i) {
            const ClassElement& e = elements[i];
            NameMap<Seen>& map = e.is_private ? seen_private : seen_public;
            auto it = map.find(e.name);
            if (it == map.end()) {
                map.emplace(e.name, Seen{1, e.kind, e.is_static, i});
                continue;
            }
            Seen& s = it->second;
            const ClassElement& earlier = elements[s.last];
            // For `get #a`, `set #a`, `get #a` the second element finds a count of 1 and forms a
            // pair. The third finds 2 and is reported against the setter.
            bool pair = s.count == 1 && is_accessor(s.kind) && is_accessor(e.kind) &&
                        s.kind != e.kind && s.is_static == e.is_static;
            // Updated before the pair is accepted, so that the pair itself counts as two.
            ++s.count;
            s.last = i;
            if (pair) continue;
            if (e.is_private) {
                // Outside JavaScript a private name used for both a static and an instance member
                // gets its own message.
                if (!javascript() && earlier.is_static != e.is_static)
                    error(diagnostics::private_name_static_instance_clash(e.name, earlier.span,
                                                                          e.span));
                else
                    error(diagnostics::redeclaration(
                        source_.substr(earlier.span.start, earlier.span.end - earlier.span.start),
                        earlier.span, e.span));
            } else if (!javascript() && earlier.is_static == e.is_static) {
                // JavaScript lets a later public member replace an earlier one, so this is
                // reported only for other languages and only within the same placement.
                error(diagnostics::redeclaration(
                    source_.substr(earlier.span.start, earlier.span.end - earlier.span.start),
                    earlier.span, e.span));
            }
        }
    }
}

bool Walker::property_value_is(NodeId definition, NodeId child) const {
    const NodeView r = nodes.view(definition);
    const void* value = r.kind == AstKind::PropertyDefinition
                            ? static_cast<const PropertyDefinition*>(r.node)->value.node
                        : r.kind == AstKind::AccessorProperty
                            ? static_cast<const AccessorProperty*>(r.node)->value.node
                            : nullptr;
    // Compares node addresses, so it is true only when `child` is the initializer itself and not
    // something inside it. A member without an initializer gives false.
    return value != nullptr && value == nodes.node(child);
}

void Walker::check_class(Class& c) {
    // Only `export default class {}` may leave out the name. The error marks the first five
    // characters, the word `class`.
    if (c.type == ClassType::ClassDeclaration && !c.has_id &&
        nodes.records[nodes.parents[current_node_]].kind != AstKind::ExportDefaultDeclaration)
        error(diagnostics::class_name_required(
            {c.span.start, std::min(c.span.end, c.span.start + 5)}));
    const MethodDefinition* first = nullptr;
    for (const js_ast::ClassElement member : c.body->body) {
        if (member.tag != ClassElementTag::MethodDefinition) continue;
        auto* m = member.as<MethodDefinition>();
        // Constructor overloads without a body are skipped, so several signatures may precede the
        // one implementation.
        if (m->kind != MethodDefinitionKind::Constructor || !m->value || !m->value->body) continue;
        if (!first) {
            first = m;
            continue;
        }
        auto span_of = [](const MethodDefinition* d) {
            return d->computed ? d->span : key_span(d->key);
        };
        error(diagnostics::duplicate_constructor(span_of(first), span_of(m)));
        // One error per class, however many constructors follow.
        break;
    }
    // `function C() {} class C {}`: the binder merged the two.
    if (javascript() && c.has_id && c.id.symbol_id != kUnsetId) {
        // The last entry is the class and the one before it is what it collided with: for
        // `function C() {} class C {}` these are entries 1 and 0. The size test keeps `size() - 2`
        // from wrapping.
        const auto& list = scoping.symbol_redeclarations(c.id.symbol_id);
        if (list.size() >= 2 && (list[list.size() - 2].flags & symbol_flags::Function))
            error(diagnostics::redeclaration(c.id.name.view(), list[list.size() - 2].span,
                                             c.id.span));
    }
}

}  // namespace korva::js_semantic
