#pragma once
// The stage of the extension control tests: the control stage with the
// inputs of tests/fixtures/ui/extension/controls/ctl_controls.py made once
// per suite, and a target that logs the values a control reports.

#include "ControlStage.h"

#include "ui/extension/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace corvid::test {

inline std::string ctlControlsScript()
{
    return "/usr/bin/python3 " + fixture("ui/extension/controls/ctl_controls.py");
}

class CtlControlStageTest : public ControlStageTest {
protected:
    static void SetUpTestSuite()
    {
        ControlStageTest::SetUpTestSuite();
        ctlInputs = new TempDir();
        ASSERT_EQ(run(ctlControlsScript() + " images " + ctlInputs->path()), 0);
    }
    static void TearDownTestSuite()
    {
        delete ctlInputs;
        ctlInputs = nullptr;
        ControlStageTest::TearDownTestSuite();
    }
    static std::string ctlInput(const std::string& name) { return ctlInputs->file(name); }

    inline static TempDir* ctlInputs = nullptr;
};

// Logs a number per event: what `read` makes of the sender; may act.
class CtlValueLog : public cc::Ref {
public:
    explicit CtlValueLog(std::function<double(cc::Ref*)> read)
        : _read(std::move(read))
    {
    }
    void onValueChanged(cc::Ref* sender, cc::extension::Control::EventType)
    {
        values.push_back(_read(sender));
        if (hook)
            hook(sender);
    }
    // Adds this log as the control's VALUE_CHANGED target.
    void watch(cc::extension::Control* control)
    {
        control->addTargetAction(this, cc::extension::Control::handler(&CtlValueLog::onValueChanged),
                                 cc::extension::Control::EventType::VALUE_CHANGED);
    }

    std::vector<double> values;
    std::function<void(cc::Ref*)> hook;

private:
    std::function<double(cc::Ref*)> _read;
};

} // namespace corvid::test
