// The playable argument check: handles never made, stale handles and null handles.
#include "cilnat/System/Exception.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/bindings/PlayableHandleCheck.h"

using namespace BindingTests;

// Runs the check on nodes and handles built by hand, with no graph behind them. Each row gives a
// handle, the allowNull flag and the outcome, where an empty exception name means the check must
// return true. Whether the check returns or throws, the loop reduces the outcome to a class name,
// a text and a result, so one set of expectations serves every row.
TEST(PlayableHandleCheck, EachBadHandleRaisesItsExceptionAndAGoodOneIsAccepted)
{
    HandleNode node{{nullptr}, 11, nullptr};
    HandleNode deleted{{nullptr}, 11, nullptr};
    // Taken before the increment: the stale handle carries 11 while its node has moved on to 12,
    // and a handle made with 12 is accepted again.
    const uint32_t deletedVersion = deleted.version;
    ++deleted.version;
    struct Case
    {
        PlayableHandleData handle;
        bool allowNull;
        const char* exception; // empty: accepted
        const char* message;   // of the null case: its argument text
    };
    const char* neverMade =
        "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method";
    const char* nullHandle =
        "The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.";
    const Case cases[] = {
        {{nullptr, 0}, false, "System.ArgumentException", neverMade},
        // Never made wins over allowing null.
        {{nullptr, 0}, true, "System.ArgumentException", neverMade},
        {{&node, 0}, true, "System.ArgumentException", neverMade},
        {{&deleted, deletedVersion}, true, "System.InvalidOperationException",
         "The playable passed as an argument is invalid. It may have been deleted."},
        {{nullptr, 10}, false, "System.ArgumentNullException", nullHandle},
        {{nullptr, 10}, true, "", ""},
        {{&node, node.version}, false, "", ""},
        {{&deleted, deleted.version}, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.exception) + " " + c.message);
        bool result = false;
        std::string argument;
        Raised raised;
        try
        {
            result = CheckPlayableHandle(c.handle, c.allowNull);
        }
        catch (const cilnat::CilnatExceptionWrapper& wrapper)
        {
            System::Exception* e = wrapper.GetException();
            raised.className = e->GetClass()->fullName;
            raised.message = e->_message.Get() != nullptr ? e->_message->ToUtf8() : std::string();
            // ArgumentNullException derives from ArgumentException, so the cast reaches it too and
            // the parameter name can be read.
            if (auto* withArgument = dynamic_cast<System::ArgumentException*>(e); withArgument != nullptr && withArgument->_paramName.Get() != nullptr)
                argument = withArgument->_paramName->ToUtf8();
        }
        EXPECT_EQ(raised.className, c.exception);
        EXPECT_EQ(raised.className == "System.ArgumentNullException" ? argument : raised.message, c.message);
        // The result starts as false and a throw leaves it so; a row that neither raises nor
        // returns true fails here.
        EXPECT_EQ(result, raised.className.empty());
    }
}
