// The renderer's document hot paths: applying a batch that builds a page,
// moving a large subtree, and serialising the page for the layout engine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/shadow/shadow_tree.h"

namespace {

using json::JsonValue;

// The id is stored as a double, like every number these batches carry, and the small integer ids
// used here convert exactly. Callers add the fields that their kind of operation needs, such as
// tag, data or parent.
JsonValue op(std::string_view kind, int64_t id) {
    JsonValue o = JsonValue::make_object();
    o.insert_str("op", kind);
    o.insert_f64("id", static_cast<double>(id));
    return o;
}

// A page of `rows` list items, each with a class, a style and a text, under
// one div in the body.
JsonValue page_batch(int64_t rows) {
    // The batch holds three operations for the body and the list and four for each row, so 1,000
    // rows give 4,003 operations. With zero rows it still makes the body and an empty list, which
    // BM_AppendAndRemoveChildren relies on.
    JsonValue ops = JsonValue::make_array();
    auto& a = ops.as_array();
    JsonValue body = op("el", 1);
    body.insert_str("adopt", "body");
    a.push_back(std::move(body));
    JsonValue list = op("el", 2);
    list.insert_str("tag", "div");
    a.push_back(std::move(list));
    // The list enters the body before any row exists, so every row below is inserted into a parent
    // that already has its place.
    JsonValue ins = op("ins", 2);
    ins.insert_f64("parent", 1);
    a.push_back(std::move(ins));
    for (int64_t i = 0; i < rows; ++i) {
        // Elements take even ids and their texts the odd id after: row 0 uses 10 and 11, row 1
        // uses 12 and 13. Starting at 10 keeps clear of ids 1 and 2 above and of the holder with
        // id 3 in BM_MoveLargeSubtree.
        const int64_t item = 10 + 2 * i;
        JsonValue el = op("el", item);
        el.insert_str("tag", "li");
        el.insert("attrs",
                  json::parse(R"([["class","row"],["style","color:red;padding:2px"]])").value());
        a.push_back(std::move(el));
        JsonValue text = op("text", item + 1);
        // The angle brackets and the ampersand have a meaning of their own in HTML, so the text of
        // each row is not plain letters alone.
        text.insert_str("data", "Row <" + std::to_string(i) + "> & more");
        a.push_back(std::move(text));
        // The text goes into its item before the item goes into the list, so a row is complete
        // when it is inserted.
        JsonValue put_text = op("ins", item + 1);
        put_text.insert_f64("parent", static_cast<double>(item));
        a.push_back(std::move(put_text));
        JsonValue put = op("ins", item);
        put.insert_f64("parent", 2);
        a.push_back(std::move(put));
    }
    return ops;
}

void BM_ApplyPageBatch(benchmark::State& state) {
    const JsonValue ops = page_batch(state.range(0));
    for (auto _ : state) {
        // Each pass needs a new tree because the batch creates the same fixed ids every time. The
        // tree, the services and the messages are also destroyed inside the loop, so their release
        // is part of the measured time.
        shadow::ShadowTree tree;
        shadow::RendererServices services;
        shadow::OutgoingMessages out;
        tree.apply_ops_message(ops, services, out);
        benchmark::DoNotOptimize(tree.created_count());
    }
    // An item is one operation of the batch, not one row.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.as_array().size()));
}
BENCHMARK(BM_ApplyPageBatch)->Arg(1000)->Arg(10000);

// Moving the list back and forth between two parents: the cost must not
// grow with the size of the list.
void BM_MoveLargeSubtree(benchmark::State& state) {
    shadow::ShadowTree tree;
    shadow::RendererServices services;
    shadow::OutgoingMessages out;
    tree.apply_ops_message(page_batch(state.range(0)), services, out);
    JsonValue moves = JsonValue::make_array();
    JsonValue holder = op("el", 3);
    holder.insert_str("tag", "section");
    moves.as_array().push_back(std::move(holder));
    for (int i = 0; i < 100; ++i) {
        JsonValue move = op("ins", 2);
        // Even steps move the list into the holder and odd steps move it back to the body. The
        // last step, 99, is odd, so each pass ends with the list under the body, where the next
        // pass expects it.
        move.insert_f64("parent", i % 2 ? 1 : 3);
        moves.as_array().push_back(std::move(move));
    }
    for (auto _ : state) {
        tree.apply_ops_message(moves, services, out);
        // The messages object outlives the pass, so it is emptied here to keep the output of
        // earlier passes from piling up.
        out.clear();
    }
    // Counts the 100 moves of a pass; the operation that makes the holder is left out.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MoveLargeSubtree)->Arg(1000)->Arg(20000);

void BM_SerializePage(benchmark::State& state) {
    shadow::ShadowTree tree;
    shadow::RendererServices services;
    shadow::OutgoingMessages out;
    tree.apply_ops_message(page_batch(state.range(0)), services, out);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string html = tree.serialize_html({});
        // The rate needs the total over all passes, so the sizes are summed here instead of
        // multiplying one size by the iterations.
        bytes += html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SerializePage)->Arg(1000)->Arg(10000);

// Appending `children` elements to one parent and removing them again,
// in order, through batches of 1,000 operations: the time must grow in
// proportion to the number of children.
void BM_AppendAndRemoveChildren(benchmark::State& state) {
    const int64_t children = state.range(0);
    // This counts children, not operations: a full appending batch holds two operations per child,
    // 2,000 in all, and a full removing batch holds 1,000. For 5,000 children there are five
    // batches of each kind.
    constexpr int64_t kBatch = 1000;
    std::vector<JsonValue> batches;
    for (int64_t from = 0; from < children; from += kBatch) {
        JsonValue ops = JsonValue::make_array();
        // The minimum cuts the last batch short when the number of children is not a multiple of
        // kBatch.
        for (int64_t i = from; i < std::min(children, from + kBatch); ++i) {
            JsonValue el = op("el", 10 + i);
            el.insert_str("tag", "p");
            ops.as_array().push_back(std::move(el));
            JsonValue put = op("ins", 10 + i);
            put.insert_f64("parent", 2);
            ops.as_array().push_back(std::move(put));
        }
        batches.push_back(std::move(ops));
    }
    // The removing batches follow all appending ones in the same vector, so every child is in
    // place before the first removal. Removal runs in the order of insertion, so it takes the
    // first remaining child each time.
    for (int64_t from = 0; from < children; from += kBatch) {
        JsonValue ops = JsonValue::make_array();
        for (int64_t i = from; i < std::min(children, from + kBatch); ++i)
            ops.as_array().push_back(op("rm", 10 + i));
        batches.push_back(std::move(ops));
    }
    for (auto _ : state) {
        shadow::ShadowTree tree;
        shadow::RendererServices services;
        shadow::OutgoingMessages out;
        tree.apply_ops_message(page_batch(0), services, out);
        for (const JsonValue& ops : batches) {
            tree.apply_ops_message(ops, services, out);
            out.clear();
        }
        benchmark::DoNotOptimize(tree.created_count());
    }
    // Each child costs three operations: el, ins and rm. The small page made at the start of a
    // pass is timed but not counted.
    state.SetItemsProcessed(state.iterations() * children * 3);
}
BENCHMARK(BM_AppendAndRemoveChildren)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
