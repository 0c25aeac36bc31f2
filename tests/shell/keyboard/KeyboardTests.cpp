// The on-screen keyboard: parameters and their conversions, typing with the emoji filter,
// Done, Cancel and lost focus, the keyboard's frame notices, hiding the input, and the entry
// points without and with the delegate.
#include <gtest/gtest.h>

#include "shell/app/AppControllerTestSupport.h"
#include "shell/device/DeviceInformation.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/keyboard/KeyboardText.h"
#include "support/LogCapture.h"

namespace
{
// Every test starts after launch, which makes the keyboard delegate, and ends with that delegate
// destroyed, so text, status and parameters do not carry over to the next test. `main` is a
// borrowed pointer and is null until SetUp has run.
class Keyboard : public AppControllerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the launch on the next line needs the inherited
        // controller.
        AppControllerTest::SetUp();
        controller->DidFinishLaunching(PropertyList::MakeDictionary());
        main = TolvaGetMainView();
        // A fatal failure here makes gtest skip the test body, so the tests can use `main` without
        // checking it. TearDown still runs.
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        // The delegate goes before the base fixture is taken down: a test may end while still
        // editing, with the edit view inside the main view.
        KeyboardDelegate::DestroyForTests();
        AppControllerTest::TearDown();
    }

    // Opens a single-line (or multi-line) keyboard with the text and shows it.
    KeyboardDelegate& Open(const char* text, bool multiline = false, int32_t type = 0)
    {
        // After the type come the flags for autocorrection, multi-line, secure entry and alert,
        // then the initial text and the placeholder.
        TolvaKeyboardSetParams(type, true, multiline, false, false, text, "name");
        TolvaKeyboardShow();
        // There is no null check, because launch has already made the delegate. The reference is
        // good until DestroyForTests.
        return *KeyboardDelegate::Instance();
    }

    // The keyboard as the platform would post it: `height` points tall at the main view's
    // bottom edge moved down by `below`.
    void PostFrame(const char* notice, double height, double below = 0)
    {
        const geom::Rect bounds = main->GetBounds();
        const geom::Point origin = main->GetOriginInWindow();
        // The frame is in window coordinates, hence the view's origin in the window is added. For
        // a view 480 tall at the window's origin, a height of 200 gives a top of 280 and a bottom
        // of 480; a height of 250 moved down by 250 gives a top of 480, just outside the view.
        const geom::Rect frame{{origin.x, origin.y + bounds.size.height - height + below}, {bounds.size.width, height}};
        // The tests read the results right after this call, so they rely on the notice being
        // handled before Post returns.
        NotificationCenter::GetDefault().Post(notice, nullptr, KeyboardFrameUserInfo(frame));
    }

    UIView* main = nullptr;
};
} // namespace

TEST_F(Keyboard, LaunchMakesTheDelegateWhichPlacesNothingBeforeItsFirstParameters)
{
    // Existing, being active and being finished are separate answers: a delegate that has not had
    // parameters yet exists, but is neither of the other two.
    EXPECT_TRUE(TolvaKeyboardExists());
    EXPECT_FALSE(TolvaKeyboardIsActive());
    EXPECT_FALSE(TolvaKeyboardIsFinished());
    EXPECT_EQ(TolvaKeyboardGetText(), "");
    // The system's keyboard notices before any request: nothing to place, nothing covered.
    PostFrame(kUIKeyboardDidShowNotification, 200);
    PostFrame(kUIKeyboardDidChangeFrameNotification, 250);
    EXPECT_DOUBLE_EQ(KeyboardDelegate::Instance()->QueryArea().size.height, 0);
    // Showing before any parameters were set is allowed, and must not read as a finished input.
    TolvaKeyboardShow();
    EXPECT_FALSE(TolvaKeyboardIsFinished());
}

TEST_F(Keyboard, TouchesOnTheToolbarsAreTheKeyboardsAndNotTheEngines)
{
    KeyboardDelegate& keyboard = Open("text");
    InitTouchInput();
    TouchSet all;
    // Both toolbars exist even though the keyboard was opened single-line. The casts give the
    // braced list one element type, which the range-for needs to deduce it.
    for (UIView* bar : {static_cast<UIView*>(keyboard.GetViewToolbar()), static_cast<UIView*>(keyboard.GetFieldToolbar()), main})
    {
        ASSERT_NE(bar, nullptr);
        Retained<UITouch> touch = MakeRetained<UITouch>(bar);
        touch->Update(UITouch::kBegan, geom::Point{10, 10}, 1.0);
        all.push_back(touch);
        // Each call passes one new touch as the change, and `all` as the touches that are down so
        // far.
        ProcessTouchSet(TouchSet{touch}, &all);
    }
    UpdateTouchFrame();
    // Three touches went in, one per view. A count of 1 means that the two toolbar touches were
    // dropped before they took a slot.
    ASSERT_EQ(GetTouchCount(), 1u) << "only the main view's touch";
    Touch taken;
    ASSERT_TRUE(GetTouch(0, taken));
    EXPECT_EQ(taken.rawPosition.x, 10.0f);
    ShutdownTouchInput();
}

TEST_F(Keyboard, AViewMeasuredInTheMainViewReportsMainViewLocationsAndModesReplaceEachOther)
{
    InitTouchInput();
    Retained<UIView> bar = MakeRetained<UIView>(geom::Rect{{20, 30}, {50, 10}});
    main->AddSubview(bar.Get());
    struct Case
    {
        int32_t mode;
        uint32_t published;
        float rawX, rawY;
    };
    // Mode 1 measures in the main view; any other mode but 0 takes the view out of both sets.
    const Case cases[] = {{1, 1, 30, 35}, {2, 1, 10, 5}, {0, 0, 0, 0}, {1, 1, 30, 35}};
    // Each case begins a second after the last one and ends its touch 0.1 later, so the timestamps
    // keep rising over the whole loop.
    double time = 1.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetViewTouchProcessing(bar.Get(), c.mode);
        Retained<UITouch> touch = MakeRetained<UITouch>(bar.Get());
        touch->Update(UITouch::kBegan, geom::Point{10, 5}, time);
        TouchSet all{touch};
        ProcessTouchSet(TouchSet{touch}, &all);
        UpdateTouchFrame();
        ASSERT_EQ(GetTouchCount(), c.published);
        if (c.published != 0)
        {
            Touch taken;
            ASSERT_TRUE(GetTouch(0, taken));
            EXPECT_EQ(taken.rawPosition.x, c.rawX);
            EXPECT_EQ(taken.rawPosition.y, c.rawY);
        }
        // The touch is ended and two frames pass before the next case, because a touch left over
        // from this one would add to the next count, and the mode 0 row expects exactly none.
        touch->Update(UITouch::kEnded, geom::Point{10, 5}, time + 0.1);
        ProcessTouchSet(TouchSet{touch}, &all);
        UpdateTouchFrame();
        UpdateTouchFrame();
        time += 1.0;
    }
    bar->RemoveFromSuperview();
    ShutdownTouchInput();
}

TEST_F(Keyboard, EntryPointsAnswerNothingWithoutTheDelegate)
{
    // TearDown makes this call a second time, so destroying has to accept that the delegate is
    // already gone.
    KeyboardDelegate::DestroyForTests();
    EXPECT_FALSE(TolvaKeyboardExists());
    EXPECT_FALSE(TolvaKeyboardIsActive());
    EXPECT_FALSE(TolvaKeyboardIsFinished());
    EXPECT_FALSE(TolvaKeyboardWasCanceled());
    EXPECT_EQ(TolvaKeyboardGetText(), "");
    // Starting from -1 shows that the call writes both values even without a delegate; a call that
    // returned early would leave them as they are.
    int32_t location = -1, length = -1;
    TolvaKeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    // Neither call may create the delegate on demand, which the check after them confirms.
    TolvaKeyboardShow();
    TolvaKeyboardHide();
    EXPECT_FALSE(TolvaKeyboardExists());
}

TEST_F(Keyboard, ParametersAreConvertedToThePlatformsValues)
{
    struct Case
    {
        int32_t type;
        bool autocorrection, alert;
        int64_t platformType, autocorrectionType, appearance, capitalization;
    };
    // Types 8 and 11 both become 0, while the others keep their number. Autocorrection runs
    // opposite to its flag: true gives 0 and false gives 1. An alert gives appearance 1.
    // Capitalization is 0 for types 3, 7 and 10, and 2 for types 4, 8 and 11.
    const Case cases[] = {
        {8, false, false, 0, 1, 0, 2},  // type 8 has no platform keyboard: the default
        {4, true, true, 4, 0, 1, 2},    {3, true, false, 3, 0, 0, 0}, {7, false, true, 7, 1, 1, 0},
        {10, true, false, 10, 0, 0, 0}, {11, true, false, 0, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The keyboard is not shown here: the parameters reach the text field's traits as soon as
        // they are set. Secure entry is the fixed `true` in fourth place.
        TolvaKeyboardSetParams(c.type, c.autocorrection, false, true, c.alert, "x", "hint");
        const TextInputTraits& traits = KeyboardDelegate::Instance()->GetTextField()->GetTraits();
        EXPECT_EQ(traits.keyboardType, c.platformType);
        EXPECT_EQ(traits.autocorrectionType, c.autocorrectionType);
        EXPECT_EQ(traits.keyboardAppearance, c.appearance);
        EXPECT_EQ(traits.autocapitalizationType, c.capitalization);
        EXPECT_TRUE(traits.secureTextEntry);
        EXPECT_EQ(KeyboardDelegate::Instance()->GetTextField()->GetPlaceholder(), u"hint");
    }
}

TEST_F(Keyboard, StatusesThroughTheEntryPointsAndCancelAnswersTheInitialText)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough since the lambdas below capture nothing; each gets
        // the delegate as its argument.
        void (*finish)(KeyboardDelegate&);
        bool finished, canceled;
        const char* text;
    };
    // Cancel counts as finished as well as canceled, and it is the one row whose text goes back to
    // what the keyboard was opened with. Hiding the keyboard from the engine ends up as lost
    // focus, which is finished but not canceled and keeps the typed text.
    const Case cases[] = {
        {"editing", [](KeyboardDelegate&) {}, false, false, "héllo world"},
        {"done", [](KeyboardDelegate& k) { k.GetFieldToolbar()->Tap(UIToolbar::Item::kDone); }, true, false, "héllo world"},
        {"return", [](KeyboardDelegate& k) { k.GetTextField()->Return(); }, true, false, "héllo world"},
        {"cancel", [](KeyboardDelegate& k) { k.GetFieldToolbar()->Tap(UIToolbar::Item::kCancel); }, true, true, "héllo"},
        {"lost focus", [](KeyboardDelegate&) { TolvaKeyboardHide(); }, true, false, "héllo world"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one delegate, so opening has to bring the status back to editing after
        // the previous row finished, and also has to work over the first row's keyboard, which is
        // still open.
        KeyboardDelegate& keyboard = Open("héllo");
        EXPECT_EQ(keyboard.GetStatus(), kKeyboardEditing);
        EXPECT_TRUE(TolvaKeyboardIsActive());
        ASSERT_TRUE(keyboard.GetTextField()->IsFirstResponder());
        EXPECT_EQ(keyboard.GetEditView()->GetSuperview(), main);
        // Typing adds to the end of the initial text, which makes "héllo world"; only then can
        // cancel be told apart from the other endings.
        EXPECT_TRUE(keyboard.GetTextField()->Type(u" world"));
        c.finish(keyboard);
        EXPECT_EQ(TolvaKeyboardIsFinished(), c.finished);
        EXPECT_EQ(TolvaKeyboardWasCanceled(), c.canceled);
        EXPECT_EQ(TolvaKeyboardGetText(), c.text);
        if (c.finished)
        {
            // However the input ended, the field gives up focus and the edit view leaves the main
            // view.
            EXPECT_FALSE(keyboard.GetTextField()->IsFirstResponder());
            EXPECT_EQ(keyboard.GetEditView()->GetSuperview(), nullptr);
        }
    }
    // Lost focus after Done keeps Done.
    KeyboardDelegate& keyboard = Open("a");
    keyboard.TextInputDone();
    // In the loop lost focus alone sets a status of its own; arriving second it must not replace
    // the one already there.
    keyboard.TextInputLostFocus();
    EXPECT_EQ(keyboard.GetStatus(), kKeyboardDone);
}

TEST_F(Keyboard, TypedEmojiAreRefusedAndPlainTextAccepted)
{
    struct Case
    {
        std::u16string text;
        bool accepted;
    };
    // One refused character refuses the whole insertion: "a" followed by U+2764 leaves the field
    // empty, without even the letter. Characters above U+FFFF arrive as two UTF-16 units. U+1F9FF
    // is D83E DDFF and U+1FA00 is D83E DE00, so the two rows at the range's end share their first
    // unit and the second one has to decide.
    const Case cases[] = {
        {u"abc", true},
        {u"a\u2764", false},           // heavy black heart
        {u"\u00e9t\u00e9", true},      // letters with accents
        {u"e\u0301", true},            // a combining accent joins its letter
        {u"\U0001F600", false},        // a pictograph pair
        {u"#\u20E3", false},           // keycap as the second unit
        {u"\u00a9", false},
        {u"\u2195", false},            // an arrow in the symbol list
        {u"\u2193", true},             // an arrow outside it
        {u"\U0001F9FF", false},
        {u"\U0001FA00", true},         // past the pictograph range
        {u"\u3299", false},
    };
    KeyboardDelegate& keyboard = Open("");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        // The field is emptied through the delegate before each row, so the comparison below sees
        // this row's text and not an accepted text from an earlier one.
        keyboard.SetText("");
        EXPECT_EQ(keyboard.GetTextField()->Type(c.text), c.accepted);
        EXPECT_EQ(keyboard.GetTextField()->GetText(), c.accepted ? c.text : u"");
    }
}

TEST_F(Keyboard, TheKeyboardFramePlacesTheInputAndAFrameBelowTheViewIsASystemHide)
{
    KeyboardDelegate& keyboard = Open("abc");
    const geom::Rect bounds = main->GetBounds();
    PostFrame(kUIKeyboardDidShowNotification, 200);
    EXPECT_TRUE(keyboard.IsActive());
    const geom::Rect edit = keyboard.GetEditView()->GetFrame();
    // The input bar is 40 high and rests on the keyboard's top edge.
    EXPECT_DOUBLE_EQ(edit.origin.y, bounds.size.height - 200 - 40);
    EXPECT_DOUBLE_EQ(edit.size.width, bounds.size.width);
    EXPECT_DOUBLE_EQ(edit.size.height, 40);
    // The text field is 174 narrower than the bar around it. Its frame and its width constraint
    // have to agree on that.
    EXPECT_DOUBLE_EQ(keyboard.GetTextField()->GetFrame().size.width, bounds.size.width - 174);
    EXPECT_DOUBLE_EQ(keyboard.GetWidthConstraint()->constant, bounds.size.width - 174);
    EXPECT_FALSE(keyboard.GetEditView()->IsHidden());
    // The covered area: the keyboard with the bar above it.
    const geom::Rect area = keyboard.QueryArea();
    // 200 of keyboard and 40 of bar make 240, so the area begins exactly where the bar does.
    EXPECT_DOUBLE_EQ(area.origin.y, bounds.size.height - 240);
    EXPECT_DOUBLE_EQ(area.size.height, 240);

    // A frame change alone moves the bar; no second show notice is needed.
    PostFrame(kUIKeyboardDidChangeFrameNotification, 250);
    EXPECT_DOUBLE_EQ(keyboard.GetEditView()->GetFrame().origin.y, bounds.size.height - 250 - 40);

    // Moved fully below the view: hidden by the system, nothing covered any more.
    PostFrame(kUIKeyboardDidChangeFrameNotification, 250, 250);
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_TRUE(keyboard.GetEditView()->IsHidden());
    EXPECT_DOUBLE_EQ(keyboard.QueryArea().size.height, 0);

    // While the interface turns the system's hide notices change nothing.
    PostFrame(kUIKeyboardDidShowNotification, 200);
    KeyboardDelegate::StartReorientation();
    NotificationCenter::GetDefault().Post(kUIKeyboardWillHideNotification);
    EXPECT_FALSE(keyboard.GetEditView()->IsHidden());
    // This ends the turn, so the hide notice below is no longer one that arrives during it.
    KeyboardDelegate::FinishReorientation();
    keyboard.TextInputDone();
    NotificationCenter::GetDefault().Post(kUIKeyboardWillHideNotification);
    EXPECT_FALSE(TolvaKeyboardIsActive());
}

TEST_F(Keyboard, TheMultiLineViewTakesItsHeightFromTheScreenDensity)
{
    KeyboardDelegate& keyboard = Open("lines", true);
    // In multi-line mode the text view is itself the edit view, with no bar around it as in
    // single-line mode. Its toolbar is attached to the keyboard as an accessory view instead.
    EXPECT_EQ(keyboard.GetInputView(), keyboard.GetTextView());
    EXPECT_EQ(keyboard.GetEditView(), keyboard.GetTextView());
    EXPECT_EQ(keyboard.GetTextView()->inputAccessoryView.Get(), keyboard.GetViewToolbar());
    PostFrame(kUIKeyboardDidShowNotification, 200);
    // A density of 326 gives 75 and one of 264 gives 100; exactly 300 still gives 100.
    const double height = TolvaDeviceDPI() > 300 ? 75 : 100;
    const geom::Rect edit = keyboard.GetEditView()->GetFrame();
    EXPECT_DOUBLE_EQ(edit.size.height, height);
    EXPECT_DOUBLE_EQ(edit.origin.y, main->GetBounds().size.height - 200 - height);
    EXPECT_TRUE(keyboard.GetViewToolbar()->Tap(UIToolbar::Item::kDone));
    EXPECT_TRUE(TolvaKeyboardIsFinished());
    EXPECT_EQ(TolvaKeyboardGetText(), "lines");
}

TEST_F(Keyboard, HidingTheInputIsRefusedForPadsThatNeedIt)
{
    for (int64_t type = 0; type <= 10; ++type)
    {
        SCOPED_TRACE(type);
        KeyboardParams params;
        params.keyboardType = type;
        // The wish to hide is set before the type is known, and again on each pass. Whether it is
        // granted is settled once the parameters and the keyboard arrive.
        TolvaKeyboardSetInputHidden(true);
        KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
        // The parameters go straight to the delegate, and all but the type keep their defaults.
        keyboard.SetKeyboardParams(params);
        keyboard.Show();
        PostFrame(kUIKeyboardDidShowNotification, 200);
        const bool refused = type == 4 || type == 5 || type == 6 || type == 8;
        // IsInputHidden answers with the outcome and not with the wish: for types 4, 5, 6 and 8 it
        // is false although hiding was asked for.
        EXPECT_EQ(keyboard.IsInputHidden(), !refused);
        EXPECT_EQ(keyboard.GetEditView()->IsHidden(), !refused);
        // The return key follows the outcome too: 9 when the input is really hidden, otherwise 0.
        EXPECT_EQ(keyboard.GetTextField()->GetTraits().returnKeyType, refused ? 0 : 9);
    }
    // Shown again while active.
    TolvaKeyboardSetInputHidden(false);
    // The loop ended on type 10 with its input hidden and the keyboard up, so the change takes
    // effect at once, without another Show.
    EXPECT_FALSE(KeyboardDelegate::Instance()->IsInputHidden());
    EXPECT_FALSE(KeyboardDelegate::Instance()->GetEditView()->IsHidden());
}

TEST_F(Keyboard, SelectionAndTextRoundTrip)
{
    KeyboardDelegate& keyboard = Open("");
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, and the last one takes two units in
    // UTF-16, so each encoded length goes through both conversions.
    TolvaKeyboardSetText("dé€𝄞");
    EXPECT_EQ(TolvaKeyboardGetText(), "dé€𝄞");
    keyboard.GetTextField()->SetSelectedRange(TextRange{1, 2});
    int32_t location = 0, length = 0;
    TolvaKeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 2);
    // Ill-formed UTF-8 becomes replacement characters, never more text than it had.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xC3")), "a\xEF\xBF\xBD");
    // ED A0 80 would encode the surrogate D800, which UTF-8 does not allow. Each of its three
    // bytes is replaced separately, and the z after them survives.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xED\xA0\x80z")), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST_F(Keyboard, ASecondInitializeIsReported)
{
    // The first was launch's.
    LogCapture log;
    KeyboardDelegate::Initialize();
    EXPECT_TRUE(log.Contains("[KeyboardDelegate Initialize] called after creating keyboard"));
}
