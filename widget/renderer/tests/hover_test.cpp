#include <gtest/gtest.h>

#include "widget/renderer/tests/input_fixture.h"

namespace renderer::testing {
namespace {

struct Hover : InputFixture {};

}  // namespace
}  // namespace renderer::testing
