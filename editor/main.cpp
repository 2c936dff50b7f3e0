#include "common/app/Application.h"
#include "editor/app/KivMain.h"
#include "editor/wiring/KivWiring.h"

int main (int argc, char* argv[])
{
    dori::KivWiring::install();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    {
        return new cmn::Application (
            { []() -> cmn::AppBase* { return dori::KivMain::getInstance(); }, &dori::KivMain::deleteInstance });
    };
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
