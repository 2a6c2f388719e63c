// The scripting side connects a joint socket's deform-field settings to its chain's fields by
// the names in Tendrixlib.scripts.fields.FIELD_SETTINGS: that list must be the settings table's
// socket settings (plugin/shell/DeformFieldSettings.h). Read from the source tree.
#include "plugin/shell/DeformFieldSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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
// when the assignment is not found.
std::vector<std::string> fieldSettingsOfScript(const std::string& text)
{
    std::smatch assignment;
    if (!std::regex_search(text, assignment, std::regex(R"((^|\n)FIELD_SETTINGS\s*=\s*\(([^)]*)\))"))) return {};
    const std::string items = assignment[2].str();
    std::vector<std::string> names;
    const std::regex quoted(R"(["']([^"']*)["'])");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), quoted); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str());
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
}

}  // namespace
