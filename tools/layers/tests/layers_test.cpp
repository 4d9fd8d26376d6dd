/*
 * Tests the include checker on fixed input and then on the repository itself. The first two tests
 * feed literal paths and text to include_violation and quoted_includes. The last runs scan_tree on
 * the tree at MW_SOURCE_DIR, so a new include anywhere in the scanned folders can make it fail
 * while the checker is unchanged.
 */
#include "mw_paths.h"
#include "tools/layers/layers.h"

#include <gtest/gtest.h>

namespace {

// allowed is compared with the absence of a violation text, hence the negated has_value() in the
// loop.
struct Case {
    const char* file;
    const char* included;
    bool allowed;
};

TEST(Layers, IncludesMayPointDownOrAcrossTheirOwnFolderOnly) {
    const Case cases[] = {
        {"vireolay/paint/box_step.cpp", "platform/cstd/cstd.h", true},
        {"vireolay/paint/box_step.cpp", "vireolay/base/affine.h", true},
        {"vireolay/paint/box_step.cpp", "widget/css/css.h", false},
        {"vireolay/paint/box_step.cpp", "korva/js_span/span.h", false},
        {"korva/korva_vm/vm.cpp", "vireolay/html/html.h", false},
        {"korva/korva_vm/vm.cpp", "sandbox/json/json.h", false},
        {"sandbox/engine/engine.h", "helper/runtime/runtime.h", false},
        {"sandbox/engine/engine.h", "korva/korva_vm/vm.h", true},
        {"widget/renderer/renderer.h", "helper/serve_loop/serve_loop.h", false},
        {"widget/renderer/renderer.h", "sandbox/json/json.h", true},
        {"helper/serve_loop/serve_loop.cpp", "native_host/host/host.h", false},
        {"helper/serve_loop/serve_loop.cpp", "stream/frames/frames.h", true},
        {"native_host/host/main.cpp", "helper_ffi/serve/serve.h", true},
        {"platform/system/thread.cpp", "korva/korva_meter/meter.h", false},
        {"updater/main/main.cpp", "sandbox/json/json.h", false},
        // Tests, tools and files beside their includer are not held to it.
        {"vireolay/paint/tests/paint_test.cpp", "widget/css/css.h", true},
        {"tools/demo/demo.cpp", "native_host/host/host.h", true},
        {"korva/korva_vm/vm.cpp", "vm_inline.h", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!layers::include_violation(c.file, c.included).has_value(), c.allowed)
            << c.file << " including " << c.included;
    }
}

TEST(Layers, ReadsOnlyQuotedIncludeLines) {
    // Five lines give two results: the angle-bracket include, the commented one and the #define
    // named include are passed over.
    const auto found = layers::quoted_includes(
        "#include <vector>\n"
        "  #  include \"widget/css/css.h\"\n"
        "// #include \"helper/glue/glue.h\" is a comment\n"
        "#include \"vireolay/base/affine.h\" // why\n"
        "#define include \"x\"\n");
    // An assertion rather than an expectation, because a wrong count must stop the test before the
    // elements are indexed.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "widget/css/css.h");
    EXPECT_EQ(found[1], "vireolay/base/affine.h");
}

TEST(Layers, NoModuleIncludesUpTheLayers) {
    const auto found = layers::scan_tree(MW_SOURCE_DIR);
    std::string listed;
    // Joined into one message, so that a single failure shows the whole list.
    for (const auto& line : found) listed += line + "\n";
    EXPECT_TRUE(found.empty()) << listed;
}

}  // namespace
