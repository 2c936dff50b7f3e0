#pragma once

#include "editor/app/KivMainWindowBuilder.h"

namespace dori
{

/** Builds the program's device manager, client window and frame window for the adapter. */
class KivMainWindowFactory : public KivMainWindowBuilder
{
public:
    std::shared_ptr<KivHrdwDeviceManager> createDeviceManager() override;
    juce::ResizableWindow* createFrameWindow (const juce::String& title,
                                              const std::shared_ptr<KivHrdwDeviceManager>& deviceManager) override;
    bool hasDeviceManagerStarted (KivHrdwDeviceManager& deviceManager) override;

    /** Installs this builder with the adapter; part of the program's one installation call. */
    static void install();
};

} // namespace dori
