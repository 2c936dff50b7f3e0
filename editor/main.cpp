#include "common/app/Application.h"
#include "common/app/SysErrorHandler.h"
#include "editor/app/KivMain.h"
#include "editor/wiring/KivWiring.h"

#include <cstring>

int main (int argc, char* argv[])
{
    // The web view runs in a second start of this executable. That start is the framework's alone: it must not
    // install seams, take the single-instance lock or make an application object.
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::JUCEApplicationBase::main (argc, (const char**)argv);

    cmn::SysErrorHandler::ignoreBrokenPipes();
    dori::KivWiring::install();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    {
        return new cmn::Application (
            { []() -> cmn::AppBase* { return dori::KivMain::getInstance(); }, &dori::KivMain::deleteInstance });
    };
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
