// Cost of one layout pass over 1 000 widget children: in a VBox, and in a
// RelativeBox where each child is placed against another by name, first
// in child order (each below the previous one: one pass places them all)
// and then against it (each left of the next one: every pass places one).

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "ui/Boxes.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using cc::Size;
using cc::ui::LinearLayoutParameter;
using cc::ui::RelativeLayoutParameter;
using cc::ui::Widget;

Widget* child(float w, float h)
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(w, h));
    return widget;
}

// Layout passes as the layout runs them (forced, as a change of a child
// would): the children sorted, a new manager of the layout's kind, its
// placement, and the manager's release.
void runPasses(benchmark::State& state, cc::ui::Layout* box)
{
    box->retain();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        box->forceDoLayout();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    benchmark::DoNotOptimize(box->getChildren().back()->getPositionY());
    state.counters["children"] = double(box->getChildrenCount());
    box->release();
}

void BM_VBoxPass(benchmark::State& state)
{
    cc::Director::getInstance();
    const int n = int(state.range(0));
    cc::ui::VBox* box = cc::ui::VBox::create(Size(200, 5.0f * float(n)));
    for (int i = 0; i < n; ++i) {
        Widget* w = child(20, 5);
        LinearLayoutParameter* p = LinearLayoutParameter::create();
        p->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(i % 7));
        w->setLayoutParameter(p);
        box->addChild(w);
    }
    runPasses(state, box);
    cc::Director::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_VBoxPass)->Arg(1000)->Unit(benchmark::kMicrosecond);

// forward: child i is below child i - 1 (align 19); backward: child i is
// left of child i + 1 (align 15), so only the last can be placed first.
void relativeChain(benchmark::State& state, bool forward)
{
    cc::Director::getInstance();
    const int n = int(state.range(0));
    cc::ui::RelativeBox* box = cc::ui::RelativeBox::create(Size(10.0f * float(n), 5.0f * float(n)));
    for (int i = 0; i < n; ++i) {
        Widget* w = child(10, 5);
        RelativeLayoutParameter* p = RelativeLayoutParameter::create();
        p->setRelativeName("w" + std::to_string(i));
        const bool anchor = forward ? i == 0 : i == n - 1;
        if (anchor) {
            p->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_TOP_RIGHT);
        } else {
            p->setAlign(forward ? RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_LEFTALIGN
                                : RelativeLayoutParameter::RelativeAlign::LOCATION_LEFT_OF_BOTTOMALIGN);
            p->setRelativeToWidgetName("w" + std::to_string(forward ? i - 1 : i + 1));
        }
        w->setLayoutParameter(p);
        box->addChild(w);
    }
    runPasses(state, box);
    cc::Director::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_RelativeChainForward(benchmark::State& state) { relativeChain(state, true); }
void BM_RelativeChainBackward(benchmark::State& state) { relativeChain(state, false); }
BENCHMARK(BM_RelativeChainForward)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelativeChainBackward)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
