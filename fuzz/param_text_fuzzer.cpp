// Feeds arbitrary bytes to the parameter rows as random parameter records and as what a guitarist types into
// a knob's value box (numbers with signs, prefixes and suffixes, list entries, values in a tempo zone). Whatever
// comes, nothing may crash, no value may become NaN, and what the row stores stays a whole raw value inside the
// parameter's range: that number goes to the pedal as it is.

#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/param_controls/KivParamEditorNumList.h"
#include "editor/param_controls/KivTempoSliderLabel.h"

#include "fuzz/FuzzedText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

std::shared_ptr<dori::KivParamInfo> makeParam (FuzzedDataProvider& in)
{
    auto param = std::make_shared<dori::KivParamInfo>();
    param->setType (in.ConsumeIntegralInRange (1, 4));
    param->setMax (in.ConsumeIntegralInRange (-3, 400));
    param->setValue (in.ConsumeIntegral<int>());
    param->setName (in.ConsumeBool() ? "Level" : "");

    const double steps[] = { 1.0, 0.5, 0.1, 2.0, 2.5, 10.0, 0.0, -1.0, 0.3, 1.0e-9, 1.0e9 };
    param->setDisplayStep (in.ConsumeBool() ? in.PickValueInArray (steps)
                                            : in.ConsumeFloatingPointInRange (-1000.0, 1000.0));
    const double offsets[] = { 0.0, -12.0, 1.0, -50.0, 0.5, -0.3 };
    param->setDisplayOffset (in.ConsumeBool() ? in.PickValueInArray (offsets)
                                              : in.ConsumeFloatingPointInRange (-1.0e6, 1.0e6));
    param->noZero = in.ConsumeBool();
    param->offOn = in.ConsumeBool();
    const int tempos[] = { 0, 2, 4, 7, 8, 12, 16, 20, 81 };
    param->tempo = in.ConsumeBool() ? in.PickValueInArray (tempos) : in.ConsumeIntegral<int>();
    param->list = fuzz::textOf (in.ConsumeRandomLengthString (64));

    for (int i = in.ConsumeIntegralInRange (0, 6); --i >= 0;)
    {
        param->getEnumValues().push_back (in.ConsumeIntegralInRange (-3, 300));
        param->getEnumTexts().push_back (fuzz::textOf (in.ConsumeRandomLengthString (12)));
    }

    return param;
}

/** The value box of the row's knob, if it has one. */
dori::KivParamNumControl* findKnob (dori::KivParamEditorBase& row)
{
    if (auto* number = dynamic_cast<dori::KivParamEditorNum*> (&row))
        return &number->getKnob();

    if (auto* list = dynamic_cast<dori::KivParamEditorNumList*> (&row))
        return &list->getKnob();

    return nullptr;
}

juce::Label* findBox (dori::KivParamNumControl& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

void checkStored (const dori::KivParamInfo& param, dori::KivParamEditorBase& row, dori::KivParamNumControl* knob)
{
    // A drop-down keeps whatever value the pedal sent; every other row keeps its value in range.
    if (param.getType() != 2)
        check (param.getValue() >= 0 && param.getValue() <= juce::jmax (0, param.getMax()));

    if (knob != nullptr)
    {
        const auto value = knob->getValue();
        check (std::isfinite (value));
        check (value >= knob->getMinimum() && value <= juce::jmax (knob->getMinimum(), knob->getMaximum()));
    }

    (void)row.getValueText();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    dori::KivParamEditorFactory::install();

    // The knob picture is decoded by the first knob and freed with the last one: one knob kept for the whole run
    // spares every input that decoding.
    static dori::KivParamNumControl keepsThePictureLoaded;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider in (data, size);
    auto param = makeParam (in);
    auto row = dori::KivParamInfo::createEditor (param);

    if (row == nullptr)
        return 0;

    auto* knob = findKnob (*row);
    checkStored (*param, *row, knob);

    const auto suffixes = { "", " ms", "%", " dB", "Hz" };

    while (in.remaining_bytes() > 0)
    {
        if (knob != nullptr && in.ConsumeBool())
            knob->setTextValueSuffix (*(suffixes.begin() + in.ConsumeIntegralInRange (0, 4)));

        switch (in.ConsumeIntegralInRange (0, 2))
        {
            case 0:
                // Typed and committed, as the box's editor hands it over.
                if (knob != nullptr)
                    if (auto* box = findBox (*knob))
                        box->setText (fuzz::textOf (in.ConsumeRandomLengthString (40)), juce::sendNotificationSync);
                break;

            case 1:
                row->setValue (in.ConsumeIntegral<int>());
                break;

            default:
                if (knob != nullptr)
                    if (auto* tempo = dynamic_cast<dori::KivTempoSliderLabel*> (findBox (*knob)))
                    {
                        tempo->setText (fuzz::textOf (in.ConsumeRandomLengthString (16)), juce::dontSendNotification);
                        (void)tempo->getTempoText();
                    }
                break;
        }

        checkStored (*param, *row, knob);
    }

    return 0;
}
