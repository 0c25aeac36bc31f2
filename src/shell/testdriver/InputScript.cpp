/*
 * Turns the JSON text of an input script into a checked list of events, sorted by when they apply.
 * LoadInputScript reads the file and hands the text to ParseInputScript, which reads each entry
 * through ReadEvent and the reader of its kind, sorts the results, and last checks that the
 * touches make sense in that order. One Checker goes through all the readers: the first check that
 * fails writes its path and reason to the caller's problem text, and the false it answers is
 * passed up. The events are handed out only when the whole script has passed.
 */
#include "shell/testdriver/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "apple/UITouch.h"
#include "player/input/KeyNames.h"

namespace
{
typedef rapidjson::Value Value;

constexpr int32_t kMaximumFrame = 1000000;
constexpr int32_t kMaximumTouchId = 127;
constexpr size_t kMaximumSceneName = 256;
constexpr int32_t kMaximumVisit = 10000;

struct NamedValue
{
    const char* name;
    int32_t value;
};

const NamedValue kPhases[] = {
    {"began", UITouch::kBegan},
    {"moved", UITouch::kMoved},
    {"ended", UITouch::kEnded},
    {"cancelled", UITouch::kCancelled},
};

const NamedValue kJoystickElements[] = {
    {"leftStick", InputScriptEvent::kLeftStick},     {"rightStick", InputScriptEvent::kRightStick},
    {"dpad", InputScriptEvent::kDpad},               {"leftTrigger", InputScriptEvent::kLeftTrigger},
    {"rightTrigger", InputScriptEvent::kRightTrigger},
};

// ReadEvent finds an entry's kind by walking this table. A new row also needs its name among the
// members ReadEvent allows and a case in its switch.
const NamedValue kKinds[] = {
    {"touch", InputScriptEvent::kTouch},
    {"key", InputScriptEvent::kKey},
    {"joystick", InputScriptEvent::kJoystick},
    {"accelerometer", InputScriptEvent::kAccelerometer},
};

template<size_t N>
const NamedValue* FindName(const NamedValue (&table)[N], const char* name)
{
    // Names must match exactly, case included: "Began" is not found.
    for (const NamedValue& row : table)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

template<size_t N>
std::string ListNames(const NamedValue (&table)[N])
{
    std::string list;
    for (const NamedValue& row : table)
        list += std::string(list.empty() ? "" : ", ") + "\"" + row.name + "\"";
    return list;
}

// A key code by the input manager's key name; 0 for none.
int32_t KeyCodeOfName(const char* name)
{
    // Codes are tried from 1, which leaves 0 free to mean no key. The lowest code wins if two
    // share a name, and an empty name matches nothing.
    for (int32_t code = 1; code < kKeyCodeCount; ++code)
        if (name[0] != '\0' && std::strcmp(KeyCodeToName(code), name) == 0)
            return code;
    return 0;
}

// Reports one problem at a JSON path; every check answers false after it.
class Checker
{
public:
    explicit Checker(std::string& problem) : m_Problem(problem) {}

    // Answers false so that a check can report and leave in one return statement. The text is
    // replaced, not added to.
    bool Fail(const std::string& path, const std::string& what)
    {
        m_Problem = path + ": " + what;
        return false;
    }

    // Only the listed members; the required ones present.
    bool Members(const Value& object, const std::string& path, std::initializer_list<const char*> allowed,
                 std::initializer_list<const char*> required)
    {
        // This check has to come before the others: they index members directly, and rapidjson's
        // operator[] asserts on a missing one. A member they read must be required here or tested
        // with HasMember.
        if (!object.IsObject())
            return Fail(path, "must be an object");
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        {
            const char* name = it->name.GetString();
            if (std::none_of(allowed.begin(), allowed.end(), [name](const char* a) { return std::strcmp(a, name) == 0; }))
                return Fail(path, std::string("unknown member \"") + name + "\"");
        }
        for (const char* name : required)
            if (!object.HasMember(name))
                return Fail(path, std::string("the member \"") + name + "\" is missing");
        return true;
    }

    bool Number(const Value& object, const char* name, const std::string& path, double low, double high, double& out)
    {
        const Value& v = object[name];
        const std::string at = path + "." + name;
        if (!v.IsNumber() || !std::isfinite(v.GetDouble()))
            return Fail(at, "must be a number");
        out = v.GetDouble();
        if (out < low || out > high)
        {
            // A stream prints the bounds short, as in "must be from 0 to 1" or "from -1e+06 to
            // 1e+06", where std::to_string would add six decimals.
            std::ostringstream range;
            range << "must be from " << low << " to " << high;
            return Fail(at, range.str());
        }
        return true;
    }

    bool Integer(const Value& object, const char* name, const std::string& path, int32_t low, int32_t high, int32_t& out)
    {
        const Value& v = object[name];
        const std::string at = path + "." + name;
        // IsInt goes by how the number is written: 3 passes, while 3.0 is a double to rapidjson
        // and is refused, as is a value beyond 32 bits.
        if (!v.IsInt())
            return Fail(at, "must be a whole number");
        // Stored before the range check, so after a failure the output holds the refused value;
        // the callers give up the whole event then.
        out = v.GetInt();
        if (out < low || out > high)
            return Fail(at, "must be from " + std::to_string(low) + " to " + std::to_string(high));
        return true;
    }

    template<size_t N>
    bool Name(const Value& object, const char* name, const std::string& path, const NamedValue (&table)[N], int32_t& out)
    {
        const Value& v = object[name];
        const std::string at = path + "." + name;
        const NamedValue* row = v.IsString() ? FindName(table, v.GetString()) : nullptr;
        if (row == nullptr)
            return Fail(at, "must be one of " + ListNames(table));
        out = row->value;
        return true;
    }

private:
    std::string& m_Problem;
};

bool ReadTouch(Checker& check, const Value& touch, const std::string& path, InputScriptEvent& event)
{
    if (!check.Members(touch, path, {"id", "phase", "x", "y"}, {"id", "phase"}))
        return false;
    if (!check.Integer(touch, "id", path, 0, kMaximumTouchId, event.touchId) || !check.Name(touch, "phase", path, kPhases, event.phase))
        return false;
    const bool hasX = touch.HasMember("x"), hasY = touch.HasMember("y");
    if (hasX != hasY)
        return check.Fail(path, "a position needs both \"x\" and \"y\"");
    event.hasPosition = hasX;
    // A touch that ends or is cancelled may leave its position out; hasPosition is then false, and
    // x and y are not read from the script.
    if (!event.hasPosition && (event.phase == UITouch::kBegan || event.phase == UITouch::kMoved))
        return check.Fail(path, "a touch that begins or moves needs \"x\" and \"y\"");
    constexpr double kFar = 1e6;
    return !event.hasPosition || (check.Number(touch, "x", path, -kFar, kFar, event.x) && check.Number(touch, "y", path, -kFar, kFar, event.y));
}

bool ReadKey(Checker& check, const Value& key, const std::string& path, InputScriptEvent& event)
{
    if (!check.Members(key, path, {"name", "down"}, {"name", "down"}))
        return false;
    const Value& name = key["name"];
    // A name that is not a string is treated like an unknown one, code 0, so one message serves
    // both.
    event.keyCode = name.IsString() ? KeyCodeOfName(name.GetString()) : 0;
    if (event.keyCode == 0)
        return check.Fail(path + ".name", "must name a key of the input manager (\"right\", \"a\", \"space\", \"joystick button 0\", ...)");
    if (!key["down"].IsBool())
        return check.Fail(path + ".down", "must be true or false");
    event.down = key["down"].GetBool();
    return true;
}

bool ReadJoystick(Checker& check, const Value& joystick, const std::string& path, InputScriptEvent& event)
{
    // The element is not known yet, so this pass allows the members of both shapes and a second
    // one below narrows them. {"element":"dpad","value":1} passes here and then fails on the
    // unknown member "value".
    if (!check.Members(joystick, path, {"element", "x", "y", "value"}, {"element"}))
        return false;
    int32_t element = 0;
    if (!check.Name(joystick, "element", path, kJoystickElements, element))
        return false;
    event.element = InputScriptEvent::JoystickElement(element);
    // A trigger has a single value, kept in event.x: "value": 0.5 gives x = 0.5, and y is not set
    // here.
    if (event.element == InputScriptEvent::kLeftTrigger || event.element == InputScriptEvent::kRightTrigger)
        return check.Members(joystick, path, {"element", "value"}, {"value"}) && check.Number(joystick, "value", path, 0, 1, event.x);
    return check.Members(joystick, path, {"element", "x", "y"}, {"x", "y"}) && check.Number(joystick, "x", path, -1, 1, event.x) &&
           check.Number(joystick, "y", path, -1, 1, event.y);
}

bool ReadAccelerometer(Checker& check, const Value& sample, const std::string& path, InputScriptEvent& event)
{
    constexpr double kMaximumG = 100;
    // The order of the && terms matters: Members must have confirmed x, y and z before Number
    // indexes them.
    return check.Members(sample, path, {"x", "y", "z"}, {"x", "y", "z"}) && check.Number(sample, "x", path, -kMaximumG, kMaximumG, event.x) &&
           check.Number(sample, "y", path, -kMaximumG, kMaximumG, event.y) && check.Number(sample, "z", path, -kMaximumG, kMaximumG, event.z);
}

bool ReadEvent(Checker& check, const Value& entry, const std::string& path, InputScriptEvent& event)
{
    if (!check.Members(entry, path, {"frame", "scene", "visit", "touch", "key", "joystick", "accelerometer"}, {"frame"}))
        return false;
    if (!check.Integer(entry, "frame", path, 1, kMaximumFrame, event.frame))
        return false;
    if (entry.HasMember("scene"))
    {
        const Value& scene = entry["scene"];
        if (!scene.IsString() || scene.GetStringLength() == 0 || scene.GetStringLength() > kMaximumSceneName)
            return check.Fail(path + ".scene", "must be a scene's name of 1 to " + std::to_string(kMaximumSceneName) + " characters");
        event.scene.assign(scene.GetString(), scene.GetStringLength());
    }
    if (entry.HasMember("visit"))
    {
        // Works because the scene was read above, where an empty name is refused: empty text here
        // means that no scene was given.
        if (event.scene.empty())
            return check.Fail(path + ".visit", "counts the visits of a \"scene\": give one");
        if (!check.Integer(entry, "visit", path, 1, kMaximumVisit, event.visit))
            return false;
    }
    const NamedValue* kind = nullptr;
    // The walk goes on after a match so that a second kind is caught. An entry with "key" and
    // "touch" is reported as having both "touch" and "key", in the table's order and not the
    // file's.
    for (const NamedValue& row : kKinds)
    {
        if (!entry.HasMember(row.name))
            continue;
        if (kind != nullptr)
            return check.Fail(path, std::string("has both \"") + kind->name + "\" and \"" + row.name + "\": one input per event");
        kind = &row;
    }
    if (kind == nullptr)
        return check.Fail(path, "needs one of " + ListNames(kKinds));
    event.kind = InputScriptEvent::Kind(kind->value);
    const Value& body = entry[kind->name];
    const std::string at = path + "." + kind->name;
    switch (event.kind)
    {
    case InputScriptEvent::kTouch: return ReadTouch(check, body, at, event);
    case InputScriptEvent::kKey: return ReadKey(check, body, at, event);
    case InputScriptEvent::kJoystick: return ReadJoystick(check, body, at, event);
    case InputScriptEvent::kAccelerometer: return ReadAccelerometer(check, body, at, event);
    }
    return false;
}

// Touches follow each other as a finger can: a touch begins before it moves or ends, and
// not again while it is down. The first frame drops the touches made before it (as after a
// splash), so touches start on frame 2 at the earliest.
bool CheckTouchOrder(Checker& check, const std::vector<InputScriptEvent>& events, const std::vector<size_t>& indices)
{
    // Keyed by scene, visit and touch ID, so the same ID in two scenes, or in two visits of one,
    // is two separate touches, and each has to begin for itself.
    std::map<std::tuple<std::string, int32_t, int32_t>, bool> down;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const InputScriptEvent& e = events[i];
        if (e.kind != InputScriptEvent::kTouch)
            continue;
        // The events come in sorted order; indices gives the place in the file, which is what the
        // reader of the message can look up.
        const std::string path = "events[" + std::to_string(indices[i]) + "].touch";
        if (e.scene.empty() && e.frame < 2)
            return check.Fail(path, "touches reach the player from frame 2 (the first frame drops the touches made before it)");
        // A touch not seen before is added as not down. Began on frame 2, ended on 5 and began on
        // 6 takes the flag through true, false and true and passes; began on 2 and again on 4
        // fails at the second. A touch still down at the end is accepted.
        bool& isDown = down[{e.scene, e.visit, e.touchId}];
        if (e.phase == UITouch::kBegan)
        {
            if (isDown)
                return check.Fail(path, "touch " + std::to_string(e.touchId) + " began again before it ended");
            isDown = true;
            continue;
        }
        if (!isDown)
            return check.Fail(path, "touch " + std::to_string(e.touchId) + " has not begun");
        if (e.phase == UITouch::kEnded || e.phase == UITouch::kCancelled)
            isDown = false;
    }
    return true;
}
} // namespace

bool InputScript::HasKind(InputScriptEvent::Kind kind) const
{
    return std::any_of(events.begin(), events.end(), [kind](const InputScriptEvent& e) { return e.kind == kind; });
}

bool ParseInputScript(const std::string& text, InputScript& out, std::string& problem)
{
    // Emptied first, so a script that fails leaves no events of an earlier one behind.
    out.events.clear();
    rapidjson::Document document;
    // The iterative parser does not recurse, so deeply nested text cannot overflow the call stack
    // while it is parsed.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        problem = std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) + " (at byte " +
                  std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    Checker check(problem);
    if (!check.Members(document, "the file", {"events"}, {"events"}))
        return false;
    const Value& list = document["events"];
    if (!list.IsArray())
        return check.Fail("events", "must be an array");
    std::vector<InputScriptEvent> events;
    std::vector<size_t> indices;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        InputScriptEvent event;
        if (!ReadEvent(check, list[i], "events[" + std::to_string(i) + "]", event))
            return false;
        events.push_back(event);
        indices.push_back(i);
    }
    // Frame order, file order within a frame.
    std::vector<size_t> order(events.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Each timing (the player's frames, a scene's visit) ranked where the file first names it.
    std::map<std::pair<std::string, int32_t>, size_t> timing;
    // emplace leaves a timing already listed alone, so the first mention fixes its rank. The
    // player's own frames rank 0 wherever they appear. A scene, then a plain event, then another
    // scene get 1, 0 and 3; the gap does no harm, as ranks only have to differ and grow.
    for (const InputScriptEvent& e : events)
        timing.emplace(std::make_pair(e.scene, e.scene.empty() ? 0 : e.visit), e.scene.empty() ? 0 : timing.size() + 1);
    const auto rank = [&timing](const InputScriptEvent& e) { return timing.at({e.scene, e.scene.empty() ? 0 : e.visit}); };
    // Indices are sorted instead of events, so that events and file positions can be reordered
    // alike. The sort must be stable: a touch that begins and ends on one frame has to keep its
    // file order to pass the touch check.
    std::stable_sort(order.begin(), order.end(), [&events, &rank](size_t a, size_t b) {
        const size_t ra = rank(events[a]), rb = rank(events[b]);
        return ra != rb ? ra < rb : events[a].frame < events[b].frame;
    });
    std::vector<InputScriptEvent> sorted;
    std::vector<size_t> sortedIndices;
    for (size_t i : order)
    {
        sorted.push_back(events[i]);
        sortedIndices.push_back(indices[i]);
    }
    // Has to follow the sort: a file may list frame 9 before frame 4, and only the sorted order
    // tells whether a touch begins before it moves.
    if (!CheckTouchOrder(check, sorted, sortedIndices))
        return false;
    out.events = std::move(sorted);
    return true;
}

bool LoadInputScript(const std::string& path, InputScript& out, std::string& problem)
{
    // Binary mode keeps line ends as they are, so the byte offset in a parse error matches the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // The extra parentheses keep this line from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    return ParseInputScript(text, out, problem);
}
