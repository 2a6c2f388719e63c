// The scripting side connects a joint socket's deform-field settings to its chain's fields by
// the names in Tendrixlib.scripts.fields.FIELD_SETTINGS: that list must be the settings table's
// socket settings (plugin/shell/DeformFieldSettings.h). Read from the source tree.
#include "plugin/shell/DeformFieldSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The source tree's root, from where this file sits in it (tests/plugin/shell/).
std::string sourceRoot()
{
    std::string path = __FILE__;
    for (int up = 0; up < 4; ++up) path = path.substr(0, path.find_last_of('/'));
    return path;
}

// The names of the tuple assigned to FIELD_SETTINGS at the module's top level, in order; empty
// when the assignment is not found. (Scanned by hand: std::regex draws a false warning from
// the compiler in the sanitizer build.)
std::vector<std::string> fieldSettingsOfScript(const std::string& text)
{
    const std::string name = "FIELD_SETTINGS";
    size_t at = 0;
    for (;; at += name.size()) {
        at = text.find(name, at);
        if (at == std::string::npos) return {};
        if (at == 0 || text[at - 1] == '\n') break;  // at the start of a line: the module's own
    }
    size_t i = at + name.size();
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skipBlanks();
    if (i >= text.size() || text[i] != '=') return {};
    ++i;
    skipBlanks();
    if (i >= text.size() || text[i] != '(') return {};
    const size_t close = text.find(')', i);
    if (close == std::string::npos) return {};
    std::vector<std::string> names;
    for (++i; i < close; ++i) {
        if (text[i] != '"' && text[i] != '\'') continue;
        const size_t end = text.find(text[i], i + 1);
        if (end == std::string::npos || end > close) return {};
        names.push_back(text.substr(i + 1, end - i - 1));
        i = end;
    }
    return names;
}

TEST(DeformFieldSettingsScript, FieldsConnectsTheSocketSettingsOfTheTable)
{
    const std::string path = sourceRoot() + "/python/Tendrixlib/scripts/fields.py";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "cannot read " << path;
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::string> script = fieldSettingsOfScript(text.str());
    ASSERT_FALSE(script.empty()) << "no FIELD_SETTINGS tuple in " << path;

    const std::set<std::string> scriptSet(script.begin(), script.end());
    EXPECT_EQ(scriptSet.size(), script.size()) << "a name listed twice in FIELD_SETTINGS";
    std::set<std::string> socketSettings;
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (row.onSocket) socketSettings.insert(row.longName);
    EXPECT_EQ(scriptSet, socketSettings);
}

TEST(DeformFieldSettingsScript, TheScriptsListIsReadAsWritten)
{
    EXPECT_EQ(fieldSettingsOfScript("x = 1\nFIELD_SETTINGS = (\"a\", 'b',\n    \"c\")\ny = (\"d\",)\n"),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(fieldSettingsOfScript("OTHER_FIELD_SETTINGS = (\"a\",)\n").empty());
    EXPECT_EQ(fieldSettingsOfScript("def f():\n    FIELD_SETTINGS = (\"x\",)\nFIELD_SETTINGS = (\"a\",)\n"),
              (std::vector<std::string>{"a"}));
}

}  // namespace
