#include "korva/korva_vm/compiler/tests/bytecode_tools.h"

#include <cstdio>
#include <deque>
#include <set>

#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/compiler/instructions.h"

namespace korva::bytecode::testing {

using I = Instruction;

namespace {

// Small values are printed from the bits of the value itself, while Number and String are looked
// up in the agent's heap, so the agent must be the one the constants were made for. Strings get
// quotes and big integers a trailing n, which keeps 1, "1" and 1n apart in a listing. A tag
// without a case still prints as its number and heap index instead of failing.
std::string value_text(const Agent& agent, Value v) {
    char buf[64];
    switch (v.tag()) {
        case Tag::Undefined:
            return "undefined";
        case Tag::Null:
            return "null";
        case Tag::Boolean:
            return v.as_boolean() ? "true" : "false";
        case Tag::Integer:
            std::snprintf(buf, sizeof buf, "%lld", (long long)v.signed_payload());
            return buf;
        case Tag::SmallF64:
            std::snprintf(buf, sizeof buf, "%g", v.small_f64());
            return buf;
        case Tag::Number:
            std::snprintf(buf, sizeof buf, "%g", agent.heap.numbers[NumberIndex{v.heap_index()}]);
            return buf;
        case Tag::SmallString:
            return "\"" + std::string(v.small_string_view()) + "\"";
        case Tag::String:
            // The text is copied into a std::string inside the callback, so the result does not
            // depend on how long the Text stays valid.
            return "\"" + agent.heap.strings[StringIndex{v.heap_index()}].with_text([](Text t) {
                return std::string(t.view());
            }) + "\"";
        case Tag::SmallBigInt:
            std::snprintf(buf, sizeof buf, "%lldn", (long long)v.signed_payload());
            return buf;
        default:
            std::snprintf(buf, sizeof buf, "<tag %u #%u>", unsigned(v.tag()), v.heap_index());
            return buf;
    }
}

// Integers count as keys beside strings and symbols, because an element index can stand where a
// property name does. Other number kinds are refused.
bool is_property_key(Value v) {
    return v.is_string() || v.is_symbol() || v.tag() == Tag::Integer;
}

// The change of the value-stack depth an instruction makes, or none when the
// checker does not know it.
std::optional<int32_t> stack_effect(const uint8_t* p);

// The shapes of the stand-in services carry their property count in the
// high 16 bits of the handle; ObjectCreateWithShape pops that many values.
std::optional<int32_t> stack_effect(const uint8_t* p, const Executable& e) {
    // A class constructor takes the name and, in a derived class, the parent.
    if (I(p[0]) == I::ClassDefineConstructor) return -1 - int32_t(read_u16(p + 3));
    // This instruction does not carry the derived flag itself, so it is read from the class
    // initializer record: a base class pops 1 value, a derived one 2. An index past the table
    // gives no effect, which the checker reports, rather than a read out of bounds.
    if (I(p[0]) == I::ClassDefineDefaultConstructor) {
        const uint16_t index = read_u16(p + 1);
        if (index >= e.class_initializers().size()) return std::nullopt;
        return -1 - int32_t(e.class_initializers()[index].derived);
    }
    // With the handles of test_shape, the first shape recorded with three keys is (3 << 16) | 1 =
    // 196609; shifting right by 16 gives 3, so the effect is -3. A shape handle built in another
    // way would give a wrong depth here.
    if (I(p[0]) == I::ObjectCreateWithShape) {
        const uint16_t index = read_u16(p + 1);
        if (index >= e.shapes.size()) return std::nullopt;
        return -int32_t(e.shapes[index] >> 16);
    }
    return stack_effect(p);
}

// The effect is net, pushes minus pops, and leaves out the result register, which is not on the
// value stack. Instructions are looked up in three steps: the first switch for those that move the
// depth, then the opcode ranges, then a list of those known to leave it alone. An instruction in
// none of them gives no effect, so a newly added one fails the check until it is classified here.
std::optional<int32_t> stack_effect(const uint8_t* p) {
    const I op = I(p[0]);
    // Operands are 16-bit units after the one-byte opcode, so unit(0) is read at p + 1 and unit(1)
    // at p + 3.
    auto unit = [&](uint32_t k) { return read_u16(p + 1 + 2 * k); };
    switch (op) {
        case I::Load:
        case I::LoadCopy:
        case I::LoadConstant:
        case I::LoadConstantWide:
        case I::LoadFromIndex:
        case I::LoadFromIndexStoreConstant:
        case I::LoadFromIndexGetFromIndex:
        case I::LoadBindingAtSite:
        case I::LoadBindingAtSiteOnce:
        case I::PushReferenceAndLoad:
        case I::LoadPropertyWithCachePushReference:
        case I::LoadIndexPropertyWithCache:
        case I::LoadThisPropertyWithCache:
            return 1;
        case I::LoadFromIndexLoadFromIndex:
            return 2;
        case I::Store:
        case I::PopStack:
        case I::UpdateEmpty:
        case I::IsStrictlyEqual:
        case I::IsLooselyEqual:
        case I::LessThan:
        case I::LessThanEquals:
        case I::GreaterThan:
        case I::GreaterThanEquals:
        case I::InstanceofOperator:
        case I::HasProperty:
        case I::PutPropertyWithCache:
            return -1;
        case I::PutValueWithExpressionKey:
        case I::PutValueWithExpressionKeyKeepValue:
            return -2;
        // The left operand is popped in either case; with the push flag the outcome goes back on
        // the stack, which evens out to 0.
        case I::ApplyBinaryOperatorAndMove:
            return (unit(0) & kOperatorPushFlag) ? 0 : -1;
        // Both operands come from elsewhere than the stack, so only the push flag can change the
        // depth. The flag sits in a different unit from one operator instruction to the next,
        // hence unit(1) here and unit(3) below.
        case I::ApplyBinaryOperatorWithConstant:
            return (unit(1) & kOperatorPushFlag) ? 1 : 0;
        case I::ApplyBinaryOperatorToElementWithConstant:
            return (unit(3) & kOperatorPushFlag) ? 1 : 0;
        // Two bits decide the depth. A left operand on the stack costs one value and the push flag
        // adds one, so the four cases give -1, 0, 0 and 1.
        case I::ApplyBinaryOperatorToIndexWithIndex:
            if (left_on_stack(uint16_t(unit(1)))) return (unit(0) & kOperatorPushFlag) ? 0 : -1;
            return (unit(0) & kOperatorPushFlag) ? 1 : 0;
        case I::ApplyBinaryOperatorToIndexWithConstant:
        case I::ApplyBinaryOperatorToIndexWithResult:
            return (unit(0) & kOperatorPushFlag) ? 1 : 0;
        // Each counted binding takes two values, so a count of 3 pops 6.
        case I::InitializeVariableEnvironment:
            return -2 * int32_t(unit(0));
        case I::ConcatStrings:
        case I::ArrayFromStack:
        case I::EvaluateSuper:
        case I::DirectEvalCall:
            return -int32_t(unit(0));
        // The callee is popped together with the arguments: a call with 2 arguments gives -3.
        // EvaluateCallOnThis pops one value more, so the same call gives -4. A count of 0xFFFF is
        // not a real count, and check_executable handles those calls before it gets here.
        case I::EvaluateCall:
        case I::PopReferenceAndEvaluateCall:
        case I::EvaluateNew:
            return -int32_t(unit(0)) - 1;
        case I::EvaluateCallOnThis:
            return -int32_t(unit(0)) - 2;
        case I::LoadPropertyWithCachePushThis:
        case I::LoadIndexPropertyWithCachePushThis:
        case I::LoadThisPropertyWithCachePushThis:
            return 2;
        case I::ObjectCreate:
        // The awaited close keeps the result (or the error it propagates) on
        // the stack until the Store after it.
        case I::AsyncIteratorClose:
        case I::AsyncIteratorCloseWithError:
            return 1;
        case I::ImportCall:
        case I::EvaluatePropertyAccessWithExpressionKey:
        case I::GetValueWithExpressionKey:
        case I::ObjectDefineProperty:
        case I::ObjectDefineMethod:
        case I::ObjectDefineGetter:
        case I::ObjectDefineSetter:
            return -1;
        default:
            break;
    }
    // One operand comes from the stack and the other from the result, which also receives the
    // outcome, so a binary operator nets one pop.
    if (is_binary_operator(op)) return -1;
    const uint8_t b = p[0];
    // This test and the next rely on the order of the Instruction enum. An opcode inserted between
    // the named ends takes the effect of the range silently, so new opcodes belong outside unless
    // they share it. The first range compares against a popped value; the second compares a slot
    // with a constant and touches nothing on the stack.
    if (b >= uint8_t(I::JumpIfNotLessThan) && b <= uint8_t(I::JumpIfLooselyEqual)) return -1;
    if (b >= uint8_t(I::JumpIfIndexNotLessThanConstant) &&
        b <= uint8_t(I::DecrementIndexJumpIfGreaterThanEqualsConstant))
        return 0;
    // These are listed one by one rather than left to the default, so that leaving the depth alone
    // is a stated fact about each instruction. Several of them work on the result, on slots or on
    // the reference stack, which this depth does not count.
    switch (op) {
        case I::PutValueToIndex:
        case I::IncrementIndex:
        case I::DecrementIndex:
        case I::JumpToCase:
        case I::GetValueFromIndex:
        // The base is the result and the key a slot: nothing is pushed or
        // popped.
        case I::GetValueWithIndexKey:
        case I::StoreConstant:
        case I::StoreConstantWide:
        case I::Jump:
        case I::JumpIfNot:
        case I::JumpIfTrue:
        case I::JumpIfTrueKeep:
        case I::JumpIfNotKeep:
        case I::JumpIfNotNullishKeep:
        case I::JumpIfIndexNot:
        case I::JumpIfIndexTrue:
        case I::JumpIfResultComparesWithConstant:
        case I::ResolveBinding:
        case I::GetValue:
        case I::GetValueWithCache:
        case I::GetValueKeepReference:
        case I::GetValueWithCacheKeepReference:
        case I::PutValue:
        case I::PutValueWithCache:
        case I::CreateImmutableBinding:
        case I::CreateMutableBinding:
        case I::CreateBinding:
        case I::InitializeReferencedBinding:
        case I::PushReference:
        case I::PopReference:
        case I::DropReference:
        case I::EvaluatePropertyAccessWithIdentifierKey:
        case I::GetPropertyWithCache:
        case I::GetPropertyWithCacheKeepReference:
        case I::GetThisPropertyWithCache:
        case I::GetThisPropertyWithCacheKeepReference:
        case I::GetIndexPropertyWithCache:
        case I::GetIndexPropertyWithCacheKeepReference:
        case I::GetIndexValueWithIndexKey:
        case I::GetKeptPropertyWithCache:
        case I::PutIndexPropertyWithCache:
        case I::PutThisPropertyWithCache:
        case I::Return:
        case I::Await:
        case I::IsStrictlyEqualConstant:
        case I::IsNullOrUndefined:
        case I::IsNull:
        case I::IsUndefined:
        case I::Empty:
        case I::LoadReplace:
        case I::LogicalNot:
        case I::BitwiseNot:
        case I::Typeof:
        case I::ToNumber:
        case I::ToNumeric:
        case I::ToObject:
        case I::UnaryMinus:
        case I::ToStringSubstitution:
        case I::ToStringOperand:
        case I::Throw:
        case I::ThrowError:
        case I::Debug:
        case I::ResolveThisBinding:
        case I::ResolveBindingWithCache:
        case I::ResolveBindingAtSite:
        case I::GetBindingAtSite:
        case I::GetBindingAtSiteOnce:
        case I::PutBindingAtSite:
        case I::PutBindingAtSiteAndGet:
        case I::ResolveGlobalAtSite:
        case I::GetGlobalAtSite:
        case I::PutGlobalAtSite:
        case I::PutValueAtSite:
        case I::CheckGlobalAtSite:
        case I::InstantiateRegExpLiteral:
        case I::InstantiateArrowFunctionExpression:
        case I::InstantiateOrdinaryFunctionExpression:
        case I::EnterDeclarativeEnvironment:
        case I::EnterObjectEnvironment:
        case I::ExitDeclarativeEnvironment:
        case I::ExitVariableEnvironment:
        case I::ExitPrivateEnvironment:
        case I::CreateUnmappedArgumentsObject:
        case I::CreateMappedArgumentsObject:
        case I::ArgumentsOfForwardingCall:
        case I::MapArgumentsElement:
        case I::PutVariableEnvironmentBinding:
        case I::ToPropertyKey:
        case I::Swap:
        case I::IsConstructor:
        case I::EnterPrivateEnvironment:
        case I::EnterClassStaticElementEnvironment:
        case I::ClassDefinePrivateProperty:
        case I::ClassDefinePrivateMethod:
        case I::ClassInitializePrivateElements:
        case I::ClassInitializePrivateValue:
        case I::Yield:
        case I::YieldValue:
        case I::IteratorThrow:
        case I::IteratorReturn:
        case I::PushExceptionJumpTarget:
        case I::PopExceptionJumpTarget:
        case I::EnumerateObjectProperties:
        case I::GetIteratorSync:
        case I::GetIteratorAsync:
        case I::IteratorStepValue:
        case I::IteratorCallNextMethod:
        case I::IteratorComplete:
        case I::IteratorValue:
        case I::IteratorClose:
        case I::IteratorCloseWithError:
        case I::IteratorPop:
        case I::VerifyIsObject:
        case I::ImportMeta:
        case I::GetNewTarget:
        case I::ArrayCreate:
        case I::ArrayPush:
        case I::ArrayElision:
        case I::Delete:
        case I::Increment:
        case I::Decrement:
        case I::StepIndex:
        case I::StepValueWithCache:
        case I::MakePrivateReference:
        case I::HasPrivateElement:
        case I::MakeSuperPropertyReferenceWithExpressionKey:
        case I::MakeSuperPropertyReferenceWithIdentifierKey:
        case I::StoreCopy:
        case I::ObjectSetPrototype:
        case I::CopyDataProperties:
        case I::CopyDataPropertiesIntoObject:
        case I::IteratorStepValueOrUndefined:
        case I::IteratorRestIntoArray:
        case I::BeginSimpleObjectBindingPattern:
        case I::BeginSimpleArrayBindingPattern:
        case I::BindingPatternBind:
        case I::BindingPatternBindNamed:
        case I::BindingPatternBindToIndex:
        case I::BindingPatternBindRest:
        case I::BindingPatternBindRestToIndex:
        case I::BindingPatternSkip:
        case I::BindingPatternGetValue:
        case I::BindingPatternGetValueNamed:
        case I::BindingPatternGetRestValue:
        case I::FinishBindingPattern:
            return 0;
        default:
            // check_executable turns this into an error that names the instruction.
            return std::nullopt;
    }
}

// A value pushed by a spread argument's loop: the Load is followed by the
// increment of a count slot, so the values it leaves are counted at run time
// and do not change the depth the checker follows.
bool is_counted_push(const uint8_t* p, uint32_t at, uint32_t n) {
    // The pattern is eight bytes long, and the length test comes first so that no byte past the
    // code is read. With the Load at 10, GetValueFromIndex is at 11 with its slot at 12, Increment
    // at 14, and PutValueToIndex at 15 with its slot at 16.
    if (I(p[at]) != I::Load || at + 1 + 3 + 1 + 3 > n) return false;
    const uint8_t* q = p + at + 1;
    // Reading and writing the same slot is what marks it as a counter; a Load followed by an
    // update of two different slots is an ordinary push.
    return I(q[0]) == I::GetValueFromIndex && I(q[3]) == I::Increment &&
           I(q[4]) == I::PutValueToIndex && read_u16(q + 1) == read_u16(q + 5);
}

// The values a call with a run-time count (0xFFFF) leaves below its count
// slot consumed too: the callee, or nothing for super and direct eval.
std::optional<int32_t> counted_call_callee_values(const uint8_t* p) {
    // Yields no value for everything that is not a call with a run-time count, so the caller can
    // use it as a test as well. The opcode is checked before the operand, since only the calls
    // named here are known to hold a count in that place.
    const I op = I(p[0]);
    const bool call = op == I::EvaluateCall || op == I::PopReferenceAndEvaluateCall ||
                      op == I::EvaluateNew || op == I::EvaluateSuper || op == I::DirectEvalCall;
    if (!call || read_u16(p + 1) != 0xFFFF) return std::nullopt;
    return op == I::EvaluateSuper || op == I::DirectEvalCall ? 0 : 1;
}

// Code from an exception target up to a Throw that leaves the stack alone,
// so the depth it is entered with does not matter.
bool is_stackless_rethrow(const uint8_t* code, uint32_t at, uint32_t n) {
    // Scans in a straight line and gives up at the first instruction that has operands, ends
    // control or moves the stack. Since every jump target is an operand, no branch can be passed
    // over. The stack_effect without an Executable is enough, because the instructions that need
    // one carry operands and are refused before it.
    while (at < n) {
        const I op = I(code[at]);
        if (op == I::Throw) return true;
        if (ends_control(op) || info(op).operand_count > 0) return false;
        const std::optional<int32_t> effect = stack_effect(code + at);
        if (!effect || *effect != 0) return false;
        at += instruction_length(op);
    }
    return false;
}

// The digits are decimal, so 16 prints as 16. The listing and the checker's messages both use it,
// which lets an offset in an error be found directly in the output of disassemble.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", v);
    return buf;
}

}  // namespace

// The code must begin at an instruction boundary: each step adds the length of the current
// instruction, so a wrong start would read operand bytes as opcodes.
std::vector<std::string> instruction_names(const uint8_t* code, uint32_t length) {
    std::vector<std::string> out;
    for (uint32_t p = 0; p < length;) {
        const I op = I(code[p]);
        out.emplace_back(instruction_name(op));
        p += instruction_length(op);
    }
    return out;
}

// The length given is that of the code alone, so the zero bytes kept after it are not listed as
// instructions.
std::vector<std::string> instruction_names(const Executable& e) {
    return instruction_names(e.code_begin(), e.code_length());
}

// Writes one line per instruction: its byte offset, its name, then the operands separated by
// commas, with the text of a constant after its index.
std::string disassemble(const Agent& agent, const Executable& e) {
    std::string out;
    const uint8_t* code = e.code_begin();
    const std::vector<Value>& constants = e.code->constants;
    for (uint32_t p = 0; p < e.code_length();) {
        const I op = I(code[p]);
        const InstructionInfo& in = info(op);
        out += hex(p) + ": " + std::string(in.name);
        uint32_t at = p + 1;
        for (uint32_t k = 0; k < in.operand_count; ++k) {
            const OperandKind kind = in.operands[k];
            out += k == 0 ? " " : ", ";
            // Operands of two units take four bytes. A jump target prints as @ and its offset,
            // which matches the offset at the start of the target's line; the other wide operands
            // print as wide# and the number.
            if (operand_units(kind) == 2) {
                const uint32_t v = read_u32(code + at);
                out += kind == OperandKind::Target ? "@" + hex(v) : "wide#" + hex(v);
                if (kind == OperandKind::WideConstant && v < e.wide_constants.size())
                    out += " " + value_text(agent, e.wide_constants[v]);
                at += 4;
                continue;
            }
            const uint16_t v = read_u16(code + at);
            at += 2;
            out += hex(v);
            // An index out of range prints without its value, so an executable that fails the
            // check can still be disassembled to see why.
            if ((kind == OperandKind::Constant || kind == OperandKind::Identifier) &&
                v < constants.size())
                out += " " + value_text(agent, constants[v]);
        }
        out += "\n";
        p += in.bytes;
    }
    return out;
}

// The order of the passes matters: later ones index tables and code without testing again what
// earlier ones have refused.
std::optional<std::string> check_executable(const Agent& agent, const Executable& e) {
    (void)agent;
    const std::vector<uint8_t>& bytes = *e.instructions;
    if (bytes.size() != e.instruction_length || e.instruction_length < kZeroTailBytes)
        return "bad stream length";
    const uint32_t n = e.code_length();
    // Every byte from the end of the code to the end of the stream has to be zero.
    for (uint32_t i = n; i < bytes.size(); ++i)
        if (bytes[i] != 0) return "zero tail is not zero";
    // Pointers are compared here, so a code block holding an equal copy of the bytes fails too.
    if (!e.code || e.code->instructions != e.instructions)
        return "code block does not share the instructions";
    const uint8_t* code = bytes.data();
    // Holds the offset of every instruction. A jump into the middle of an instruction is inside
    // the code but missing from this set, which is how it is caught.
    std::set<uint32_t> starts;
    for (uint32_t p = 0; p < n;) {
        starts.insert(p);
        // An instruction must end within the code. With n = 10, a five-byte instruction at 8 moves
        // p to 13 and is refused, so the later passes can read all operands of any recorded
        // instruction.
        p += instruction_length(I(code[p]));
        if (p > n) return "instruction runs past the code at " + hex(p);
    }
    const ExecutableCode& c = *e.code;
    // An executable without case tables counts as having none, so any case table operand is then
    // refused.
    const uint32_t case_tables = e.case_tables ? uint32_t(e.case_tables->size()) : 0;
    // Operands.
    for (uint32_t p : starts) {
        const I op = I(code[p]);
        const InstructionInfo& in = info(op);
        uint32_t at = p + 1;
        for (uint32_t k = 0; k < in.operand_count; ++k) {
            const OperandKind kind = in.operands[k];
            const std::string where = std::string(in.name) + " at " + hex(p);
            if (operand_units(kind) == 2) {
                const uint32_t v = read_u32(code + at);
                at += 4;
                if (kind == OperandKind::Target && !starts.contains(v))
                    return "jump target " + hex(v) + " of " + where;
                if (kind == OperandKind::WideConstant && v >= e.wide_constants.size())
                    return "wide constant of " + where;
                continue;
            }
            const uint16_t v = read_u16(code + at);
            at += 2;
            switch (kind) {
                case OperandKind::Constant:
                    // A typeof test carries the type's code in the constant's
                    // place (the name is known at compile time).
                    if (op == I::JumpIfResultComparesWithConstant &&
                        read_u16(code + p + 1) >= compare_code::TypeofEquals) {
                        // Every comparison code from TypeofEquals upwards lands here, so one above
                        // TypeofDiffers is refused as well. The operand is then a type code from 0
                        // to 7 and must not be looked up among the constants.
                        if (read_u16(code + p + 1) > compare_code::TypeofDiffers || v > 7)
                            return "typeof test of " + where;
                        break;
                    }
                    if (v >= c.constants.size()) return "constant of " + where;
                    break;
                case OperandKind::Identifier:
                    // The range is tested first, so the constant is read only when it exists.
                    if (v >= c.constants.size() || !is_property_key(c.constants[v]))
                        return "identifier of " + where;
                    break;
                case OperandKind::Cache:
                    if (v >= c.caches.size()) return "cache of " + where;
                    break;
                case OperandKind::Site:
                    if (v >= e.binding_site_caches.size()) return "site of " + where;
                    break;
                case OperandKind::Function:
                    if (v >= e.function_expressions().size()) return "function of " + where;
                    break;
                case OperandKind::ArrowFunction:
                    if (v >= e.arrow_function_expressions().size())
                        return "arrow function of " + where;
                    break;
                case OperandKind::Class:
                    if (v >= e.class_initializers().size()) return "class of " + where;
                    break;
                case OperandKind::Shape:
                    if (v >= e.shapes.size()) return "shape of " + where;
                    break;
                case OperandKind::CaseTable:
                    if (v >= case_tables) return "case table of " + where;
                    break;
                case OperandKind::Flag:
                    if (v > 1) return "flag of " + where;
                    break;
                case OperandKind::Zero:
                    if (v != 0) return "zero unit of " + where;
                    break;
                case OperandKind::ErrorKind:
                    if (!(v == 0 || (v >= 3 && v <= 7) || v == 0xFFFF))
                        return "error kind of " + where;
                    break;
                // The remaining kinds index none of the tables checked here.
                default:
                    break;
            }
        }
    }
    // Case targets lie in side tables, not in the instruction stream, so the operand loop above
    // has not seen them. Every pair needs a valid constant and the start of an instruction; in the
    // dense list 0 is accepted without a lookup.
    if (e.case_tables) {
        for (const CaseTableEntry& t : *e.case_tables) {
            for (const CasePair& pair : t.pairs) {
                if (pair.constant >= c.constants.size()) return "case constant out of range";
                if (!starts.contains(pair.target))
                    return "case target " + hex(pair.target) + " is no instruction";
            }
            for (uint32_t target : t.dense)
                if (target != 0 && !starts.contains(target))
                    return "dense case target is no instruction";
        }
    }
    // Stack depths along every path.
    // Beside the depth, each path carries the count slot that the last
    // GetValueFromIndex read: a call with a run-time count pops down to it.
    std::vector<int64_t> depth(n + 1, -1);
    // In both arrays -1 means nothing known: no path has reached the offset yet, or no count slot
    // has been read on the way to it.
    std::vector<int64_t> count_slot(n + 1, -1);
    std::deque<uint32_t> work;
    // Records an edge of the control flow. The first arrival fixes the depth and slot of the
    // target and queues it; later ones only have to bring the same depth. An offset is therefore
    // queued at most once, and the walk ends even when the code loops. An exception edge may bring
    // a different depth if the handler merely rethrows, since that handler never uses the stack.
    auto reach = [&](uint32_t target, int64_t d, int64_t slot, uint32_t from,
                     bool exception_edge) -> std::optional<std::string> {
        if (target >= n) return "path from " + hex(from) + " runs into the zero tail";
        if (depth[target] == -1) {
            depth[target] = d;
            count_slot[target] = slot;
            work.push_back(target);
        } else if (depth[target] != d &&
                   !(exception_edge && is_stackless_rethrow(code, target, n))) {
            return "stack depth " + hex(uint32_t(d)) + " from " + hex(from) + " meets depth " +
                   hex(uint32_t(depth[target])) + " at " + hex(target);
        }
        return std::nullopt;
    };
    // Without this test the walk would start at offset 0 and take the first byte of the zero tail
    // for an instruction.
    if (n == 0) return "empty code";
    depth[0] = 0;
    work.push_back(0);
    while (!work.empty()) {
        const uint32_t p = work.front();
        work.pop_front();
        const I op = I(code[p]);
        const int64_t before = depth[p];
        int64_t slot = count_slot[p];
        int64_t after;
        // The operand is the depth to leave, not a number of values to pop: from depth 5, an
        // operand of 2 leaves 2. It can lower the depth or keep it, but never raise it.
        if (op == I::TruncateStack) {
            after = read_u16(code + p + 1);
            if (after > before) return "TruncateStack above the depth at " + hex(p);
        } else if (is_counted_push(code, p, n)) {
            // Has to be tested before the general case, which would add one for the Load at each
            // turn of the loop and make its start meet itself at two depths. The slot is read at p
            // + 2, past the Load and the opcode after it, and must lie within the current depth.
            if (read_u16(code + p + 2) >= before)
                return "counted push without its count slot at " + hex(p);
            after = before;
        } else if (auto below = counted_call_callee_values(code + p)) {
            // Everything from the callee up is consumed, however many values the spread pushed.
            // With the callee at position 2 and its count slot at 3, the followed depth is 4 and
            // the call leaves 3 - 1 = 2. A slot of -1 fails the first test, so a call no count was
            // read for is refused.
            if (slot < *below || slot >= before)
                return "call with a run-time count and no count slot at " + hex(p);
            after = slot - *below;
            // The count slot went with the call, so the paths after it must not use it again.
            slot = -1;
        } else {
            const std::optional<int32_t> effect = stack_effect(code + p, e);
            if (!effect) return "no stack effect known for " + std::string(instruction_name(op));
            after = before + *effect;
            // A popping compare-and-jump pops on both edges.
        }
        if (after < 0)
            return "stack depth below zero after " + std::string(instruction_name(op)) + " at " +
                   hex(p);
        // Any read of a slot replaces the remembered one, so the compiler must read the count last
        // before a call with a run-time count. The new slot goes to all successors of this
        // instruction.
        if (op == I::GetValueFromIndex) slot = read_u16(code + p + 1);
        const InstructionInfo& in = info(op);
        uint32_t at = p + 1;
        for (uint32_t k = 0; k < in.operand_count; ++k) {
            if (in.operands[k] == OperandKind::Target) {
                const uint32_t target = read_u32(code + at);
                // An exception handler starts with the depth at its push.
                const bool exception_edge = op == I::PushExceptionJumpTarget;
                if (auto err =
                        reach(target, exception_edge ? before : after, slot, p, exception_edge))
                    return err;
            }
            at += 2 * operand_units(in.operands[k]);
        }
        if (op == I::JumpToCase) {
            // The table index is the second operand, at p + 3. It is used without a test, relying
            // on the operand pass to have refused an index beyond the tables. All cases are
            // entered with the same depth.
            const CaseTableEntry& t = (*e.case_tables)[read_u16(code + p + 3)];
            for (const CasePair& pair : t.pairs)
                if (auto err = reach(pair.target, after, slot, p, false)) return err;
        }
        // Conditional jumps also come here, so both their edges are followed. A last instruction
        // that does not end control reaches the end of the code and is reported by reach.
        if (!ends_control(op))
            if (auto err = reach(p + in.bytes, after, slot, p, false)) return err;
        // Without a return method the close skips the VerifyIsObject and Store after it.
        if (op == I::AsyncIteratorClose)
            if (auto err = reach(p + in.bytes + 4, before, slot, p, false)) return err;
        // A close with an error that awaits nothing skips the
        // PopExceptionJumpTarget and Store after it.
        if (op == I::AsyncIteratorCloseWithError)
            if (auto err = reach(p + in.bytes + 2, before, slot, p, false)) return err;
        // A return resumption of a yield skips the Jump placed after it.
        const bool yields = op == I::Yield || op == I::YieldValue;
        // The ordinary path to the Jump was followed above; this adds the path that lands behind
        // it, at the same depth. The bound keeps a yield at the very end from looking into the
        // zero tail.
        if (yields && p + in.bytes < n && I(code[p + in.bytes]) == I::Jump)
            if (auto err = reach(p + in.bytes + info(I::Jump).bytes, after, slot, p, false))
                return err;
    }
    return std::nullopt;
}

// Checks the executable and then, depth first, those of its function and arrow function
// expressions. Handles count from 1, so handle 1 is the first entry of agent.executables and 0
// stands for none; a record with 0 is skipped. A record that names its own executable is skipped
// too, which would otherwise recurse without end. Visited handles are not remembered, so apart
// from that the functions have to form a tree.
std::optional<std::string> check_executable_tree(const Agent& agent, uint32_t handle) {
    if (handle == 0 || handle > agent.executables.size()) return "invalid executable handle";
    const Executable& e = agent.executables[handle - 1];
    if (auto err = check_executable(agent, e)) return err;
    for (const FunctionExpressionRecord& f : e.function_expressions())
        if (f.executable != 0 && f.executable != handle)
            if (auto err = check_executable_tree(agent, f.executable)) return err;
    for (const FunctionExpressionRecord& f : e.arrow_function_expressions())
        if (f.executable != 0 && f.executable != handle)
            if (auto err = check_executable_tree(agent, f.executable)) return err;
    return std::nullopt;
}

}  // namespace korva::bytecode::testing

namespace korva::bytecode::testing {

namespace {

// Equal keys share a cache number, counted from 1 in order of first use: the keys a, b, a give 1,
// 2, 1. Keys are compared by their constant_bits, not by text.
uint32_t test_cache(void* data, Agent&, PropertyKey key) {
    auto& self = *static_cast<TestServices*>(data);
    const uint64_t bits = constant_bits(key.value);
    for (uint32_t i = 0; i < self.keys.size(); ++i)
        if (self.keys[i] == bits) return i + 1;
    self.keys.push_back(bits);
    return uint32_t(self.keys.size());
}

// Each call gives a new object handle, so two literals with the same pattern stay distinct.
Value test_regexp(void* data, Agent&, Value, uint8_t) {
    auto& self = *static_cast<TestServices*>(data);
    return Value::heap(Tag::Object, ++self.regexps);
}

// Finds or records a shape and returns its number, counted from 1, in the low 16 bits and the key
// count in the high 16. The first shape, with two keys, gives (2 << 16) | 1 = 131073. Shapes are
// shared only when the prototype flag and the keys in their order agree. Both numbers must fit in
// 16 bits, or they would run into each other and stack_effect would read a wrong count.
uint32_t test_shape(void* data, Agent&, bool null_prototype, const PropertyKey* keys,
                    uint32_t count) {
    auto& self = *static_cast<TestServices*>(data);
    TestServices::Shape shape{null_prototype, {}};
    for (uint32_t i = 0; i < count; ++i) shape.keys.push_back(constant_bits(keys[i].value));
    for (uint32_t i = 0; i < self.shapes.size(); ++i)
        if (self.shapes[i].null_prototype == null_prototype && self.shapes[i].keys == shape.keys)
            return (i + 1) | (count << 16);
    self.shapes.push_back(std::move(shape));
    return uint32_t(self.shapes.size()) | (count << 16);
}

// Stores the strings as text, so tests can compare them without the heap, and returns the 1-based
// position in templates as an array handle. Nothing is shared: the same strings passed twice give
// two arrays.
Value test_template(void* data, Agent& agent, const Value* cooked, const Value* raw,
                    uint32_t count) {
    auto& self = *static_cast<TestServices*>(data);
    TestServices::Template t;
    for (uint32_t i = 0; i < count; ++i) {
        // A tagged template has no cooked value for a part with an invalid escape, so undefined is
        // given a marker instead of being read as a string. The raw text always exists.
        t.cooked.push_back(cooked[i].is_undefined() ? "<undefined>"
                                                    : string_value_text(agent, cooked[i]));
        t.raw.push_back(string_value_text(agent, raw[i]));
    }
    self.templates.push_back(std::move(t));
    return Value::heap(Tag::Array, uint32_t(self.templates.size()));
}

}  // namespace

// The stand-in %Function.prototype%: an object handle no other service hands out.
Value test_function_prototype(void*, Agent&) {
    return Value::heap(Tag::Object, kTestFunctionPrototype);
}

// The table carries this object's address, which the callbacks cast back to reach their lists. The
// TestServices object must therefore stay alive and in place for as long as the table is used.
CompileServices TestServices::table() {
    return CompileServices{this,        &test_cache,    &test_regexp,
                           &test_shape, &test_template, &test_function_prototype};
}

// Hands back the standard compiler with the flag passed through; no check runs here.
FunctionCompiler checked_function_compiler(bool keep_unsupported_code) {
    return standard_function_compiler(keep_unsupported_code);
}

uint32_t compile_script_keeping_unsupported_code(Agent& agent, const CompileServices& services,
                                                 const js_ast::Program& program,
                                                 const js_semantic::SemanticResult& semantic,
                                                 CompileOptions options) {
    CompileContext ctx(agent, services, semantic, options);
    compile_script_body(ctx, program);
    // Has to come between compiling and finish, so that finish runs with no unsupported error on
    // record and the code emitted for the script is kept.
    ctx.unsupported_error.reset();
    return ctx.finish();
}

}  // namespace korva::bytecode::testing
