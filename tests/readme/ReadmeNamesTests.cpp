// README.md names commands, files, folders and the player's options; this keeps it from
// drifting away from the tree. Every make target it names is in the Makefile, every path
// under the checkout's folders exists (scripts are executable), every player option it names
// is on the player's usage line and every option of that line is named, every CMake switch
// it names is one the build reads, the Layout's library order names each library folder of
// src/ and nothing else, and every level scene it names is one of the game's build settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/app/PlayerOptions.h"

namespace
{
namespace fs = std::filesystem;

// The checkout's root is compiled in through a macro, so the paths below do not depend on the
// folder the tests are started from.
const fs::path kRoot = TOLVA_SOURCE_DIR;

// A file that cannot be opened gives an empty string, not an error, so callers that need the text
// must check what was parsed from it. Binary mode leaves line ends as they are on disk; the
// parsers below look for a bare newline.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Handed to CheckReadme as plain data, so a test can alter one fact, such as the usage line, and
// keep the rest as the tree has it.
struct TreeFacts
{
    fs::path root;
    std::set<std::string> makeTargets;
    std::set<std::string> playerOptions;
    // What the build reads: the top-level CMakeLists.txt and cmake/*.cmake.
    std::string buildText;
    // The scenes of the game's build settings ("Assets/Scenes/<name>.tolva").
    std::set<std::string> scenes;
};

std::set<std::string> MakeTargets(const std::string& makefile)
{
    std::set<std::string> targets;
    // A target is a name at the start of a line, then optional blanks and a colon that no "="
    // follows. "run: build" gives "run", while "CC := gcc" gives nothing and ".PHONY:" fails on
    // its leading dot. The multiline flag lets ^ match at each line, not just at the start of the
    // text.
    const std::regex rule(R"(^([A-Za-z][\w-]*)[ \t]*:([^=]|$))", std::regex::multiline);
    for (std::sregex_iterator m(makefile.begin(), makefile.end(), rule), end; m != end; ++m)
        targets.insert((*m)[1]);
    return targets;
}

// "[-frames <count>]" gives "-frames".
std::set<std::string> UsageOptions(const std::string& usage)
{
    std::set<std::string> options;
    // An option counts only directly after its "[", so a dash word later in the same brackets is
    // not collected.
    const std::regex option(R"(\[(-[a-z][a-z0-9-]*))");
    for (std::sregex_iterator m(usage.begin(), usage.end(), option), end; m != end; ++m)
        options.insert((*m)[1]);
    return options;
}

// Reads the files afresh on each call. The parameter replaces only the usage line, which is how a
// test drops one option from it.
TreeFacts RealTree(const std::string& usageLine = kPlayerUsageLine)
{
    TreeFacts facts;
    facts.root = kRoot;
    facts.makeTargets = MakeTargets(ReadText(kRoot / "Makefile"));
    facts.playerOptions = UsageOptions(usageLine);
    facts.buildText = ReadText(kRoot / "CMakeLists.txt");
    const std::string game = ReadText(kRoot / "tools/game/game.json");
    // The JSON is searched as text, not parsed: "Assets/Scenes/Level3.tolva" gives "Level3". A
    // scene in a subfolder would not match, as \w+ takes no slash.
    const std::regex scene(R"(Assets/Scenes/(\w+)\.tolva)");
    for (std::sregex_iterator m(game.begin(), game.end(), scene), end; m != end; ++m)
        facts.scenes.insert((*m)[1]);
    // The folder is walked in no fixed order, which does no harm because buildText is only
    // searched for switch names. A missing cmake folder throws here.
    for (const fs::directory_entry& entry : fs::directory_iterator(kRoot / "cmake"))
        if (entry.path().extension() == ".cmake")
            facts.buildText += ReadText(entry.path());
    return facts;
}

// The text of inline code spans, fenced blocks and indented (4-space) lines.
std::vector<std::string> CodeTexts(const std::string& markdown)
{
    // Each span or code line becomes its own string, so the patterns in CheckReadme can treat the
    // start of a string as the start of a command or name.
    std::vector<std::string> code;
    std::istringstream lines(markdown);
    std::string line;
    bool fenced = false;
    while (std::getline(lines, line))
    {
        // A fence must begin in the first column. The fence line itself flips the state and is
        // dropped, so a language name after the ticks is not taken for code.
        if (line.rfind("```", 0) == 0)
        {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.rfind("    ", 0) == 0)
        {
            code.push_back(line);
            continue;
        }
        // Ticks are taken in pairs within one line. In "`x` `y`" the first pair is at 0 and 2 and
        // gives "x"; moving open to 2 makes the next search start at 3, so the closing tick is not
        // reused as an opener. A tick without a partner ends the line's search.
        for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1))
        {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos)
                break;
            code.push_back(line.substr(open + 1, close - open - 1));
            open = close;
        }
    }
    return code;
}

// Returns the heading and its text up to the next "## " heading, or an empty string if the heading
// is absent. The heading must have a newline before it, so one on the very first line of the text
// is not found. A "### " heading does not end the section.
std::string Section(const std::string& markdown, const std::string& heading)
{
    const size_t start = markdown.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return std::string();
    // Searching from start + 1 skips this section's own heading; from start it would find itself
    // and return nothing.
    const size_t end = markdown.find("\n## ", start + 1);
    return markdown.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The sets hold each name the README uses, whether or not the tree has it. They keep a repeated
// name from being reported twice, and they show afterwards what was left out.
struct ReadmeCheck
{
    std::vector<std::string> faults;
    std::set<std::string> targets, options, paths, switches, libraries, scenes;
};

// Takes the path by value because it is trimmed before the lookup: the path pattern can sweep in a
// sentence's full stop, so "scripts/run-fuzz." becomes "scripts/run-fuzz".
void CheckPath(std::string path, const TreeFacts& facts, ReadmeCheck& check)
{
    while (!path.empty() && std::string(".,;:)").find(path.back()) != std::string::npos)
        path.pop_back();
    // "src/<library>/" names src/; "frame-NNNNN.png" style placeholders are not checked.
    const size_t placeholder = path.find('<');
    // Cuts back to the last slash before the "<". In "src/<library>/" the "<" is at 4 and the
    // slash at 3, which leaves "src/".
    if (placeholder != std::string::npos)
        path = path.substr(0, path.rfind('/', placeholder) + 1);
    if (path.empty() || !check.paths.insert(path).second)
        return;
    // A folder's trailing "/" is checked as "is a folder", not by the lookup itself.
    const fs::path full = facts.root / (path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    // With an error code these lookups do not throw; one that fails counts as a path the tree does
    // not have. The execute bit is asked only of regular files, so a folder under scripts/ may be
    // named freely.
    std::error_code ec;
    if (!fs::exists(full, ec))
        check.faults.push_back("README.md names " + path + ", which the tree does not have");
    else if (path.back() == '/' && !fs::is_directory(full, ec))
        check.faults.push_back("README.md names " + path + " as a folder, which it is not");
    else if (path.rfind("scripts/", 0) == 0 && fs::is_regular_file(full, ec) &&
             (fs::status(full, ec).permissions() & fs::perms::owner_exec) == fs::perms::none)
        check.faults.push_back("README.md names the script " + path + ", which is not executable");
}

// Commands, options and switches are looked for in code only, while paths and level names are
// looked for in the whole text, prose included. Apart from the facts it reads the folders under
// facts.root, so that root must be a real tree with a src folder.
ReadmeCheck CheckReadme(const std::string& readme, const TreeFacts& facts)
{
    ReadmeCheck check;
    // Variable settings between "make" and the target are skipped: "make BUILD_DIR=b JOBS=2 ship"
    // gives "ship". Only the first target of a command is taken.
    const std::regex makeCommand(R"(\bmake((?:\s+[A-Z_]+=\S*)*)\s+([a-z][\w-]*))");
    // A lower-case word with a single dash in README code counts as a player option, whichever
    // command it belongs to. The lookahead refuses part of a longer word, so "-no_frame" is not
    // read as "-no"; "--help" and "-DTOLVA_X" do not match at all.
    const std::regex option(R"((^|[\s"'(=\[])(-[a-z][a-z0-9]*(?:-[a-z0-9]+)*)(?![\w-]))");
    const std::regex cmakeSwitch(R"(-D(TOLVA_[A-Z0-9_]+))");
    for (const std::string& code : CodeTexts(readme))
    {
        // The insert comes first in the condition, so a name is judged at its first mention and
        // later mentions add no fault. The two loops below work the same way.
        for (std::sregex_iterator m(code.begin(), code.end(), makeCommand), end; m != end; ++m)
            if (check.targets.insert((*m)[2]).second && !facts.makeTargets.count((*m)[2]))
                check.faults.push_back("README.md names \"make " + (*m)[2].str() + "\", which the Makefile has no target for");
        for (std::sregex_iterator m(code.begin(), code.end(), option), end; m != end; ++m)
            // -h (and --help) print the usage line itself.
            if (check.options.insert((*m)[2]).second && (*m)[2] != "-h" && !facts.playerOptions.count((*m)[2]))
                check.faults.push_back("README.md names the player option " + (*m)[2].str() + ", which its usage line does not have");
        for (std::sregex_iterator m(code.begin(), code.end(), cmakeSwitch), end; m != end; ++m)
            if (check.switches.insert((*m)[1]).second && facts.buildText.find((*m)[1]) == std::string::npos)
                check.faults.push_back("README.md names the switch -D" + (*m)[1].str() + ", which the build does not read");
    }
    // The reverse check has to wait until all the code has been read, since an option may be named
    // in the last piece.
    for (const std::string& usageOption : facts.playerOptions)
        if (!check.options.count(usageOption))
            check.faults.push_back("the player's usage line has " + usageOption + ", which README.md does not name");

    // The character before a folder name may not be a word character, slash, dot or dash, so
    // "build/tests/x" is not mistaken for a path under tests/.
    const std::regex path(R"((?:^|[^\w/.-])((?:src|platform|tests|tools|scripts|bench|docs|third_party|cmake)/[\w./<>${}-]*|Makefile|CMakeLists\.txt))");
    for (std::sregex_iterator m(readme.begin(), readme.end(), path), end; m != end; ++m)
        CheckPath((*m)[1], facts, check);

    const std::regex levelScene(R"(\bLevel\d+\b)");
    for (std::sregex_iterator m(readme.begin(), readme.end(), levelScene), end; m != end; ++m)
        if (check.scenes.insert((*m)[0]).second && !facts.scenes.count((*m)[0]))
            check.faults.push_back("README.md names the scene " + (*m)[0].str() + ", which the game's build settings do not have");

    // The library order: each bare name in code in the Layout section is a library of src/,
    // and every library of src/ is named.
    const std::string layout = Section(readme, "## Layout");
    // With no section there is no code to read either, so each folder of src/ is then reported as
    // left out as well.
    if (layout.empty())
        check.faults.push_back("README.md has no \"## Layout\" section");
    // The whole span must be lower-case letters and digits. `physics3d` is taken as a library,
    // `src/core` is not, and any other plain lower-case word in Layout code would be taken as one
    // too.
    const std::regex bareName(R"(^[a-z][a-z0-9]*$)");
    for (const std::string& code : CodeTexts(layout))
        if (std::regex_match(code, bareName) && check.libraries.insert(code).second && !fs::is_directory(facts.root / "src" / code))
            check.faults.push_back("README.md's Layout names the library " + code + ", which src/ does not have");
    for (const fs::directory_entry& entry : fs::directory_iterator(facts.root / "src"))
        if (entry.is_directory() && !check.libraries.count(entry.path().filename().string()))
            check.faults.push_back("README.md's Layout leaves out the library " + entry.path().filename().string());
    return check;
}

// Joining the faults lets one comparison with "" print them all when it fails.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(ReadmeNames, TheReadmeNamesOnlyWhatTheTreeHas)
{
    const TreeFacts facts = RealTree();
    // Stops here if parsing failed, as an empty set would otherwise turn each name in the README
    // into a misleading fault.
    ASSERT_TRUE(facts.makeTargets.count("run") && facts.makeTargets.count("test")) << "the Makefile did not parse";
    ASSERT_GE(facts.playerOptions.size(), 13u) << "the usage line did not parse";
    const ReadmeCheck check = CheckReadme(ReadText(kRoot / "README.md"), facts);
    EXPECT_EQ(Joined(check.faults), "");
    // The check read the README's names, not an empty text.
    for (const char* target : {"run", "test", "play", "fuzz", "bench"})
        EXPECT_TRUE(check.targets.count(target)) << "make " << target;
    for (const char* script : {"scripts/install-deps", "scripts/build-cost", "scripts/run-player", "scripts/run-fuzz"})
        EXPECT_TRUE(check.paths.count(script)) << script;
    EXPECT_TRUE(check.switches.count("TOLVA_SANITIZE"));
    EXPECT_GE(check.paths.size(), 20u);
    // The game's scenes were read, and the README names each of its eleven levels.
    ASSERT_GE(facts.scenes.size(), 15u) << "the build settings did not parse";
    for (const std::string& scene : facts.scenes)
        EXPECT_TRUE(scene.rfind("Level", 0) != 0 || check.scenes.count(scene)) << "README.md leaves out " << scene;
}

// Each text is tiny and so also lacks the player's options and most libraries. The test therefore
// looks for one expected fault among many instead of comparing the whole list.
TEST(ReadmeNames, EachNameTheTreeDoesNotHaveIsAFault)
{
    struct Case
    {
        const char* readme;
        const char* fault;
    };
    const Case cases[] = {
        {"Run `tolva-player -no-such-option`.", "the player option -no-such-option, which its usage line"},
        {"    make deploy", "\"make deploy\", which the Makefile has no target"},
        {"`make BUILD_DIR=b JOBS=2 ship`", "\"make ship\""},
        {"See scripts/no-such-script.", "names scripts/no-such-script, which the tree does not have"},
        {"In `src/nowhere/`.", "names src/nowhere/, which the tree does not have"},
        {"`tools/game/game.json/`", "names tools/game/game.json/ as a folder"},
        {"`-DTOLVA_NO_SUCH_SWITCH=ON`", "the switch -DTOLVA_NO_SUCH_SWITCH, which the build does not read"},
        {"## Layout\n\n`core` < `physics3d`\n", "the library physics3d, which src/ does not have"},
        {"## Layout\n\n`core` < `serialize`\n", "leaves out the library objects"},
        {"no layout at all", "has no \"## Layout\" section"},
        {"Winning Level9 opens stage 4.", "names the scene Level9, which the game's build settings do not have"},
    };
    const TreeFacts facts = RealTree();
    for (const Case& c : cases)
    {
        // The leading newline lets Section find a heading that opens the text.
        const std::string faults = Joined(CheckReadme(std::string("\n") + c.readme + "\n", facts).faults);
        EXPECT_NE(faults.find(c.fault), std::string::npos) << c.readme << "\n gave:\n" << faults;
    }
}

// Expects exactly one fault, so it also relies on the real README having no other, and on several
// mentions of an option giving a single report.
TEST(ReadmeNames, AnOptionTakenOffTheUsageLineFailsTheReadme)
{
    std::string usage = kPlayerUsageLine;
    const std::string removed = " [-capture-audio <file.wav>]";
    const size_t at = usage.find(removed);
    // Guards the erase, which would throw if the option's text were not found.
    ASSERT_NE(at, std::string::npos);
    usage.erase(at, removed.size());
    const std::vector<std::string> faults = CheckReadme(ReadText(kRoot / "README.md"), RealTree(usage)).faults;
    EXPECT_EQ(Joined(faults), "README.md names the player option -capture-audio, which its usage line does not have\n");
}

// Each span is cut from its opening tick through its closing one, and the search then starts over
// because the erase has moved the text behind it.
TEST(ReadmeNames, AnOptionTheReadmeLeavesOutIsAFault)
{
    std::string readme = ReadText(kRoot / "README.md");
    // Every mention of -clear-color goes.
    for (size_t at = readme.find("`-clear-color"); at != std::string::npos; at = readme.find("`-clear-color"))
        readme.erase(at, readme.find('`', at + 1) - at + 1);
    EXPECT_EQ(Joined(CheckReadme(readme, RealTree()).faults),
              "the player's usage line has -clear-color, which README.md does not name\n");
}
} // namespace
