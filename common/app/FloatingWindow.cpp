/*
 * Keeps a process-wide list of tool windows, so that they can all be hidden and shown together,
 * and a hide count in each of them. A window listens to its own visibility: a real hide or show
 * sets the count to 1 or 0, whoever caused it, and the counted calls only adjust it further while
 * the window stays hidden. The list holds plain pointers it does not own, so a window must leave
 * it on destruction.
 */
#include "common/app/FloatingWindow.h"
#include "common/app/AppBase.h"
#include "common/app/AppDialogs.h"

namespace cmn
{

namespace
{
// Re-entrant: each window's hide or show runs with the list lock held and may reach back into the list.
juce::CriticalSection& getListLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::Array<FloatingWindow*>& getList()
{
    static juce::Array<FloatingWindow*> list;
    return list;
}
} // namespace

FloatingWindow::FloatingWindow (const juce::String& title, bool addToDesktop, int buttons)
    : juce::DocumentWindow (title, AppBase::getLookAndFeel().windowBackgroundColour, buttons, addToDesktop)
{
    setTitleBarTextCentred (false);
    hideCount = 1;

    addToList (*this);
    addComponentListener (this);
}

FloatingWindow::~FloatingWindow()
{
    removeComponentListener (this);
    removeFromList (*this);
}

void FloatingWindow::addToList (FloatingWindow& window)
{
    const juce::ScopedLock sl (getListLock());
    getList().addIfNotAlreadyThere (&window);
}

void FloatingWindow::removeFromList (FloatingWindow& window)
{
    const juce::ScopedLock sl (getListLock());
    getList().removeAllInstancesOf (&window);
}

juce::Array<FloatingWindow*> FloatingWindow::getFloatingWindows()
{
    const juce::ScopedLock sl (getListLock());
    return getList();
}

int FloatingWindow::getNumFloatingWindows()
{
    const juce::ScopedLock sl (getListLock());
    return getList().size();
}

void FloatingWindow::componentVisibilityChanged (juce::Component& c)
{
    // This runs inside setVisible, so the counted methods find the count already updated when that
    // call returns.
    if (&c == this)
        hideCount = isVisible() ? 0 : 1;
}

int FloatingWindow::getDesktopWindowStyleFlags() const
{
    // Without this flag the window gets no taskbar entry of its own.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void FloatingWindow::hideCounted()
{
    const juce::ScopedLock sl (getListLock());

    // The branch that hides leaves the counting to the visibility callback; adding one here as
    // well would demand a second show.
    if (isVisible())
        setVisible (false);
    else
        ++hideCount;
}

bool FloatingWindow::showCounted()
{
    const juce::ScopedLock sl (getListLock());

    if (isVisible())
    {
        hideCount = 0;
        return false;
    }

    // A window the user closed has count 1; hideAll raises it to 2 and showAll lowers it to 1, so
    // it stays closed. Only the step from 1 to 0 shows a window.
    if (hideCount > 0 && --hideCount == 0)
    {
        setVisible (true);
        return true;
    }

    return false;
}

void FloatingWindow::hideAll()
{
    // Done before the list lock is taken, so this call does not run under it.
    AppDialogs::get()->dismissAllCallOuts();

    const juce::ScopedLock sl (getListLock());
    for (auto* w : getList())
    {
        const juce::ScopedLock again (getListLock());
        w->hideCounted();
    }
}

void FloatingWindow::showAll()
{
    bool shownOnTop = false;

    {
        const juce::ScopedLock sl (getListLock());
        for (auto* w : getList())
        {
            const juce::ScopedLock again (getListLock());
            if (w->showCounted() && w->isAlwaysOnTop())
                shownOnTop = true;
        }
    }

    // Modal windows stay above the floating ones that just came back.
    auto& modals = *juce::ModalComponentManager::getInstance();
    const auto count = modals.getNumModalComponents();
    // Index 0 is the topmost modal component, so going down from the last index restores their
    // stacking order, and only the topmost one takes the focus. If an always-on-top window came
    // back, the modal ones must be always on top too, or they would stay beneath it.
    for (int i = count; --i >= 0;)
        if (auto* modal = modals.getModalComponent (i))
        {
            if (shownOnTop && ! modal->isAlwaysOnTop())
                modal->setAlwaysOnTop (true);

            modal->toFront (i == 0);
        }
}

void FloatingWindow::paint (juce::Graphics& g)
{
    juce::DocumentWindow::paint (g);

    // The area is empty with a native title bar, which leaves nothing to paint. Otherwise this
    // covers the title the base class has just drawn; the buttons are child components and are
    // painted afterwards.
    const auto titleBar = getTitleBarArea();
    if (titleBar.isEmpty())
        return;

    auto& lf = AppBase::getLookAndFeel();
    const auto active = isActiveWindow();
    g.setColour (lf.barBackgroundColour.contrasting (active ? 0.15f : 0.05f));
    g.fillRect (titleBar);
    g.setColour (lf.barBackgroundColour.contrasting (active ? 0.7f : 0.4f));
    g.setFont (lf.boldFont.withHeight ((float)titleBar.getHeight() * 0.65f));
    g.drawText (getName(), titleBar.withTrimmedLeft (getTitleIndent()), juce::Justification::centredLeft, true);
}

} // namespace cmn
