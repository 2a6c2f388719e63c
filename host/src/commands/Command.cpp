// Commands: argument lists, syntaxes and their parser, the command-line parser, the undo
// queue and command execution.
#include "commands/Command.h"

#include "graph/Graph.h"

#include <host/Registry.h>
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

// Writes the status through the pointer only when one is given and returns it either way, so
// callers may pass null.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// Only these exact lower-case words count: "yes" and "0" parse, "True" and "y" do not. The comma
// expressions set the value and then return true.
bool parseBool(const std::string& text, bool& value)
{
    static const char* const yes[] = {"true", "on", "yes", "1"};
    static const char* const no[] = {"false", "off", "no", "0"};
    for (const char* word : yes) {
        if (text == word) return value = true, true;
    }
    for (const char* word : no) {
        if (text == word) return value = false, true;
    }
    return false;
}

// The whole text must be consumed: "1.5" parses, "1.5x" and "1.5 " do not. Empty text is rejected
// first because strtod would stop at its terminator and look like a full match.
bool parseDouble(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Parsed as a double and accepted only when whole: "3", "3.0" and "3e2" give 3, 3 and 300, while
// "3.5" fails.
bool parseInt(const std::string& text, int& value)
{
    double d = 0.0;
    if (!parseDouble(text, d) || d != static_cast<double>(static_cast<int>(d))) return false;
    value = static_cast<int>(d);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MArgList

unsigned int MArgList::length(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return static_cast<unsigned int>(args_.size());
}

// Out-of-range indices and unparsable words both give kInvalidParameter and false.
bool MArgList::asBool(unsigned int index, MStatus* status) const
{
    bool value = false;
    bool ok = index < args_.size() && parseBool(args_[index].text, value);
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return value;
}

// On failure the status says so and 0 is returned, never a partly parsed value.
int MArgList::asInt(unsigned int index, MStatus* status) const
{
    int value = 0;
    bool ok = index < args_.size() && parseInt(args_[index].text, value);
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return ok ? value : 0;
}

double MArgList::asDouble(unsigned int index, MStatus* status) const
{
    double value = 0.0;
    bool ok = index < args_.size() && parseDouble(args_[index].text, value);
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return ok ? value : 0.0;
}

// No conversion is done: any index in range succeeds, whether the word was quoted or not.
MString MArgList::asString(unsigned int index, MStatus* status) const
{
    bool ok = index < args_.size();
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return ok ? MString(args_[index].text) : MString();
}

// Flag names match with or without the dash, so "t" and "-t" both find "-t". Quoted words are
// skipped, so a string "-t" is never a flag; when nothing matches the status stays success and
// kInvalidArgIndex is returned.
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag, MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    auto matches = [](const std::string& arg, const char* flag) {
        if (!flag) return false;
        std::string f = flag[0] == '-' ? flag : std::string("-") + flag;
        return arg == f;
    };
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i].quoted) continue;
        if (matches(args_[i].text, shortFlag) || matches(args_[i].text, longFlag)) return static_cast<unsigned int>(i);
    }
    return kInvalidArgIndex;
}

// Booleans, integers and doubles go in as unquoted words in the forms the parsers read back; only
// strings are quoted, which keeps them from ever being taken as flags or numbers.
MStatus MArgList::addArg(bool value)
{
    appendToken(value ? "true" : "false", false);
    return MS::kSuccess;
}

MStatus MArgList::addArg(int value)
{
    appendToken(std::to_string(value), false);
    return MS::kSuccess;
}

MStatus MArgList::addArg(double value)
{
    appendToken(MString::formatDouble(value), false);
    return MS::kSuccess;
}

MStatus MArgList::addArg(const MString& value)
{
    appendToken(value.str(), true);
    return MS::kSuccess;
}

bool MArgList::isQuoted(unsigned int index) const { return index < args_.size() && args_[index].quoted; }

void MArgList::appendToken(const std::string& text, bool quoted) { args_.push_back(Arg{text, quoted}); }

// ---------------------------------------------------------------------------------------
// MSyntax

namespace {

// Null or empty gives an empty name; otherwise a dash is added when missing, so "aim" and "-aim"
// both become "-aim".
std::string dashed(const char* name)
{
    if (!name || !*name) return std::string();
    return name[0] == '-' ? std::string(name) : std::string("-") + name;
}

}  // namespace

// Both names are needed, each at least a dash and one letter, and neither may already be used by
// another flag as short or long name. Argument types stop at the first kNoArg: kDouble, kDouble,
// kNoArg, kDouble declares two arguments.
MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType a1, MArgType a2, MArgType a3,
                         MArgType a4, MArgType a5, MArgType a6)
{
    Flag flag;
    flag.shortName = dashed(shortName);
    flag.longName = dashed(longName);
    if (flag.shortName.size() < 2 || flag.longName.size() < 2) return MStatus(MS::kInvalidParameter, "flag names needed");
    if (findFlag(flag.shortName) || findFlag(flag.longName)) return MStatus(MS::kInvalidParameter, "flag already defined");
    for (MArgType t : {a1, a2, a3, a4, a5, a6}) {
        if (t == kNoArg) break;
        // The check relies on the valid types lying strictly between kNoArg and kLastArgType in
        // the enum.
        if (t <= kNoArg || t >= kLastArgType) return MS::kInvalidParameter;
        flag.args.push_back(t);
    }
    flags_.push_back(flag);
    return MS::kSuccess;
}

// Marks the first flag matching either name; an unknown name gives kInvalidParameter.
MStatus MSyntax::makeFlagMultiUse(const char* name)
{
    for (auto& flag : flags_) {
        if (flag.shortName == dashed(name) || flag.longName == dashed(name)) {
            flag.multiUse = true;
            return MS::kSuccess;
        }
    }
    return MS::kInvalidParameter;
}

MStatus MSyntax::addArg(MArgType type)
{
    if (type <= kNoArg || type >= kLastArgType) return MS::kInvalidParameter;
    args_.push_back(type);
    return MS::kSuccess;
}

// The format must be a real one and the counts must be in order, else nothing is changed.
MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects)
{
    if (format <= kInvalidObjectFormat || format >= kLastObjectFormat || minimumObjects > maximumObjects) {
        return MS::kInvalidParameter;
    }
    objectFormat_ = format;
    minObjects_ = minimumObjects;
    maxObjects_ = maximumObjects;
    return MS::kSuccess;
}

// Unlike setObjectType, these setters do not compare minimum and maximum.
MStatus MSyntax::setMinObjects(unsigned int count)
{
    minObjects_ = count;
    return MS::kSuccess;
}

MStatus MSyntax::setMaxObjects(unsigned int count)
{
    maxObjects_ = count;
    return MS::kSuccess;
}

// Accepted and ignored: a command with no objects gets none from the selection.
MStatus MSyntax::useSelectionAsDefault(bool) { return MS::kSuccess; }

// Expects the dashed form. The pointer is into flags_ and stays valid only until another flag is
// added.
const MSyntax::Flag* MSyntax::findFlag(const std::string& name) const
{
    for (const auto& flag : flags_) {
        if (flag.shortName == name || flag.longName == name) return &flag;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// MArgParser

namespace {

// A word is a flag when unquoted and a dash is followed by a letter: "-aim" is a flag, "-1.5" a
// negative number.
bool looksLikeFlag(const MArgList& args, unsigned int i)
{
    if (args.isQuoted(i)) return false;
    std::string text = args.asString(i).str();
    return text.size() >= 2 && text[0] == '-' && std::isalpha(static_cast<unsigned char>(text[1]));
}

// A quoted string is text: it never stands for a number or a boolean.
bool argMatches(MSyntax::MArgType type, const std::string& text, bool quoted)
{
    if (quoted && (type == MSyntax::kBoolean || type == MSyntax::kLong || type == MSyntax::kUnsigned ||
                   type == MSyntax::kDouble || type == MSyntax::kDistance || type == MSyntax::kAngle ||
                   type == MSyntax::kTime)) {
        return false;
    }
    double d = 0.0;
    int n = 0;
    bool b = false;
    switch (type) {
    case MSyntax::kBoolean: return parseBool(text, b);
    case MSyntax::kLong:
    case MSyntax::kUnsigned: return parseInt(text, n);
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime: return parseDouble(text, d);
    // Strings and the other types take any word.
    default: return true;
    }
}

}  // namespace

// Reads the words in three runs: leading flags with their arguments, then the syntax's command
// arguments by position, then objects. Only the first failure's message is kept, but parsing goes
// on to the end.
MArgParser::MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status)
{
    unsigned int n = argList.length();
    unsigned int i = 0;
    MStatus result;
    auto fail = [&](const std::string& message) {
        if (result) result = MStatus(MS::kInvalidParameter, message.c_str());
    };
    for (; i < n && looksLikeFlag(argList, i); ++i) {
        std::string name = argList.asString(i).str();
        // -q and -e are special only when the syntax enables them; otherwise they are looked up
        // like any other flag and fail when undeclared.
        if (syntax.canQuery() && (name == "-q" || name == "-query")) {
            query_ = true;
            continue;
        }
        if (syntax.canEdit() && (name == "-e" || name == "-edit")) {
            edit_ = true;
            continue;
        }
        const MSyntax::Flag* flag = syntax.findFlag(name);
        if (!flag) {
            fail("Invalid flag '" + name + "'");
            continue;
        }
        // The flag is looked for before this use is added, so a second use of a single-use flag
        // fails; the use is still recorded.
        if (!flag->multiUse && findUse(flag->shortName.c_str())) {
            fail("Flag '" + name + "' can only be used once");
        }
        FlagUse use;
        use.shortName = flag->shortName;
        use.longName = flag->longName;
        // In query mode flags are asked about, not given values.
        if (!query_) {
            // Each declared type takes the next word whatever it looks like: -aim with three
            // doubles consumes the next three words even if one is "-u".
            for (MSyntax::MArgType type : flag->args) {
                if (i + 1 >= n) {
                    fail("Flag '" + name + "' needs more arguments");
                    break;
                }
                ++i;
                std::string text = argList.asString(i).str();
                if (!argMatches(type, text, argList.isQuoted(i))) fail("Invalid argument '" + text + "' for flag '" + name + "'");
                use.args.appendToken(text, argList.isQuoted(i));
            }
        }
        // Recorded even when its arguments failed, so later checks see the flag as used.
        uses_.push_back(use);
    }
    // The rest: command arguments, then objects.
    size_t commandArgs = syntax.commandArgs().size();
    // Command arguments are taken by count, not by looks: a word such as "-x" here is an argument.
    for (size_t k = 0; k < commandArgs && i < n; ++k, ++i) {
        std::string text = argList.asString(i).str();
        if (!argMatches(syntax.commandArgs()[k], text, argList.isQuoted(i))) fail("Invalid argument '" + text + "'");
        commandArgs_.appendToken(text, argList.isQuoted(i));
    }
    if (commandArgs_.length() < commandArgs) fail("Not enough arguments");
    // The flag run ended at the first non-flag word, so any flag-shaped word from here on is an
    // error.
    for (; i < n; ++i) {
        if (looksLikeFlag(argList, i)) {
            fail("Flags must come before the objects");
            continue;
        }
        objects_.appendToken(argList.asString(i).str(), argList.isQuoted(i));
    }
    unsigned int objects = objects_.length();
    // With no object format any leftover word is an error; otherwise the count must lie within the
    // syntax's minimum and maximum.
    if (syntax.objectFormat() == MSyntax::kNone && objects > 0) fail("Too many arguments");
    if (syntax.objectFormat() != MSyntax::kNone && (objects < syntax.minObjects() || objects > syntax.maxObjects())) {
        fail("Wrong number of objects");
    }
    // The parse error is the command's error, shown as the host shows it.
    if (!result) MGlobal::displayError(result.errorString());
    setStatus(status, result);
}

// Returns the use-th occurrence, counted from 0, under either name: for "-t a -t b", findUse("t",
// 1) is the use whose argument is "b".
const MArgParser::FlagUse* MArgParser::findUse(const char* flag, unsigned int use) const
{
    std::string name = dashed(flag);
    for (const auto& u : uses_) {
        if (u.shortName == name || u.longName == name) {
            if (use == 0) return &u;
            --use;
        }
    }
    return nullptr;
}

bool MArgParser::isFlagSet(const char* flag, MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return findUse(flag) != nullptr;
}

bool MArgParser::isQuery(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return query_;
}

bool MArgParser::isEdit(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return edit_;
}

// Asks for successive uses until none is found, so the result is the number of times the flag
// appeared.
unsigned int MArgParser::numberOfFlagUses(const char* flag) const
{
    unsigned int count = 0;
    while (findUse(flag, count)) ++count;
    return count;
}

// Reads from the first use only; on a missing flag or a bad word the value is left as it was.
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& value) const
{
    const FlagUse* use = findUse(flag);
    if (!use) return MS::kInvalidParameter;
    MStatus s;
    bool v = use->args.asBool(index, &s);
    if (s) value = v;
    return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& value) const
{
    const FlagUse* use = findUse(flag);
    if (!use) return MS::kInvalidParameter;
    MStatus s;
    int v = use->args.asInt(index, &s);
    if (s) value = v;
    return s;
}

// Read as int and rejected when negative, leaving the value unchanged.
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& value) const
{
    int v = 0;
    MStatus s = getFlagArgument(flag, index, v);
    if (s && v < 0) return MS::kInvalidParameter;
    if (s) value = static_cast<unsigned int>(v);
    return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& value) const
{
    const FlagUse* use = findUse(flag);
    if (!use) return MS::kInvalidParameter;
    MStatus s;
    double v = use->args.asDouble(index, &s);
    if (s) value = v;
    return s;
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& value) const
{
    const FlagUse* use = findUse(flag);
    if (!use) return MS::kInvalidParameter;
    MStatus s;
    MString v = use->args.asString(index, &s);
    if (s) value = v;
    return s;
}

// These return false, 0 or an empty string on failure, with the reason in the status.
bool MArgParser::flagArgumentBool(const char* flag, unsigned int index, MStatus* status) const
{
    bool value = false;
    setStatus(status, getFlagArgument(flag, index, value));
    return value;
}

int MArgParser::flagArgumentInt(const char* flag, unsigned int index, MStatus* status) const
{
    int value = 0;
    setStatus(status, getFlagArgument(flag, index, value));
    return value;
}

double MArgParser::flagArgumentDouble(const char* flag, unsigned int index, MStatus* status) const
{
    double value = 0.0;
    setStatus(status, getFlagArgument(flag, index, value));
    return value;
}

MString MArgParser::flagArgumentString(const char* flag, unsigned int index, MStatus* status) const
{
    MString value;
    setStatus(status, getFlagArgument(flag, index, value));
    return value;
}

// Copies the arguments of one use of a multi-use flag, counted from 0.
MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int use, MArgList& args) const
{
    const FlagUse* u = findUse(flag, use);
    if (!u) return MS::kInvalidParameter;
    args = u->args;
    return MS::kSuccess;
}

// As with flags, the value is written only when the word parses.
MStatus MArgParser::getCommandArgument(unsigned int index, bool& value) const
{
    MStatus s;
    bool v = commandArgs_.asBool(index, &s);
    if (s) value = v;
    return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, int& value) const
{
    MStatus s;
    int v = commandArgs_.asInt(index, &s);
    if (s) value = v;
    return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, double& value) const
{
    MStatus s;
    double v = commandArgs_.asDouble(index, &s);
    if (s) value = v;
    return s;
}

MStatus MArgParser::getCommandArgument(unsigned int index, MString& value) const
{
    MStatus s;
    MString v = commandArgs_.asString(index, &s);
    if (s) value = v;
    return s;
}

// These return the argument list's defaults on failure: false, 0, 0.0 or an empty string.
bool MArgParser::commandArgumentBool(unsigned int index, MStatus* status) const { return commandArgs_.asBool(index, status); }
int MArgParser::commandArgumentInt(unsigned int index, MStatus* status) const { return commandArgs_.asInt(index, status); }
double MArgParser::commandArgumentDouble(unsigned int index, MStatus* status) const { return commandArgs_.asDouble(index, status); }
MString MArgParser::commandArgumentString(unsigned int index, MStatus* status) const { return commandArgs_.asString(index, status); }

// Replaces the array's contents; quoting is not passed on.
MStatus MArgParser::getObjects(MStringArray& objects) const
{
    objects.clear();
    for (unsigned int i = 0; i < objects_.length(); ++i) objects.append(objects_.asString(i));
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// The command-line parser.

namespace host {

// One pass over the characters: blanks end words, quotes make one quoted word, semicolons end
// statements. The first unquoted word of a statement is its name. For move -r 1 2 3; select "a b"
// this gives two statements, the second with the single quoted argument a b. On a syntax error the
// statements parsed so far are left in the vector.
MStatus parseCommandLine(const std::string& line, std::vector<Statement>& statements)
{
    statements.clear();
    Statement current;
    std::string token;
    bool inToken = false;
    // Ends the pending word: the statement's first unquoted word becomes its name, later words its
    // unquoted arguments.
    auto endToken = [&](bool quoted) {
        if (!inToken) return;
        if (current.name.empty() && !quoted) {
            current.name = token;
        } else {
            current.args.appendToken(token, quoted);
        }
        token.clear();
        inToken = false;
    };
    // Statements without a name are dropped, so "a;;b" gives two statements and an empty line
    // none.
    auto endStatement = [&]() {
        endToken(false);
        if (!current.name.empty()) statements.push_back(current);
        else if (current.args.length() > 0) return false;
        current = Statement();
        return true;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A quote must start a word: ab"c" is an error.
        if (c == '"') {
            if (inToken) return MStatus(MS::kInvalidParameter, "Syntax error: quote inside a word");
            std::string text;
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                char q = line[i];
                // A backslash as the last character is kept as text, and the string then ends
                // unterminated.
                if (q == '\\' && i + 1 < line.size()) {
                    char e = line[++i];
                    switch (e) {
                    case 'n': text += '\n'; break;
                    case 't': text += '\t'; break;
                    case 'r': text += '\r'; break;
                    default: text += e; break;  // \" \\ and any other escaped character
                    }
                } else if (q == '"') {
                    closed = true;
                    break;
                } else {
                    text += q;
                }
            }
            if (!closed) return MStatus(MS::kInvalidParameter, "Syntax error: unterminated string");
            // A string cannot name the command: "ls" in quotes fails.
            if (current.name.empty()) return MStatus(MS::kInvalidParameter, "Syntax error: a command name is needed");
            // The quoted word ends here, so "a"b gives two arguments, a quoted and b unquoted.
            current.args.appendToken(text, true);
            continue;
        }
        if (c == ';') {
            if (!endStatement()) return MStatus(MS::kInvalidParameter, "Syntax error");
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            endToken(false);
            continue;
        }
        token += c;
        inToken = true;
    }
    if (!endStatement()) return MStatus(MS::kInvalidParameter, "Syntax error");
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// Results, the undo queue and execution.

namespace {

// A command kept for undo or redo, with the plug-in whose creator made it (empty for the
// host's own commands): its code must stay loaded while the command is kept.
struct QueuedCommand {
    // Destroying the entry destroys the command.
    std::unique_ptr<MPxCommand> command;
    std::string plugin;
    // What undoInfo -q -undoName / -redoName answer for it: the command as it was run.
    std::string text;
};

// The engine's whole state, reached through engine().
struct Engine {
    std::vector<CommandResult> results;  // one frame per running command
    // Back of undo is the newest step; back of redo is the step undone last, which redo takes
    // first.
    std::deque<QueuedCommand> undo;
    std::deque<QueuedCommand> redo;
    // Looked up by linear search; registering a name again replaces its entry.
    std::vector<std::pair<std::string, BuiltinCommand>> builtins;
    // Commands kept while an undo chunk is open; they become one step when it closes.
    int chunkDepth = 0;
    std::vector<QueuedCommand> chunk;
    // Turned off through setUndoState, which also empties the queues.
    bool undoOn = true;
    // undoInfo -length and -infinity: with infinity off, the oldest steps past the length go.
    int length = 50;
    bool infinite = true;
};

// The commands of a closed undo chunk: one step on the undo queue.
class ChunkCommand : public MPxCommand {
public:
    explicit ChunkCommand(std::vector<QueuedCommand> commands) : commands_(std::move(commands)) {}
    // Counts the held commands made by the given plug-in.
    size_t commandsOf(const std::string& plugin) const
    {
        size_t count = 0;
        for (const QueuedCommand& queued : commands_) count += queued.plugin == plugin ? 1 : 0;
        return count;
    }
    // Destroyed newest first, the same order flushUndoQueue keeps.
    ~ChunkCommand() override
    {
        while (!commands_.empty()) commands_.pop_back();
    }
    // Undoes in reverse order and goes on after a failure; the returned status is that of the last
    // one to fail in this order.
    MStatus undoIt() override
    {
        MStatus result;
        for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
            MStatus status = it->command->undoIt();
            if (!status) result = status;
        }
        return result;
    }
    // Redoes in the order the commands first ran.
    MStatus redoIt() override
    {
        MStatus result;
        for (auto& queued : commands_) {
            MStatus status = queued.command->redoIt();
            if (!status) result = status;
        }
        return result;
    }
    // The chunk is only ever made from commands already kept for undo.
    bool isUndoable() const override { return true; }

private:
    std::vector<QueuedCommand> commands_;
};

Engine& engine()
{
    // Never destroyed (nor the scene, callbacks and DAG links): a process may end with
    // commands on the queue, and destroying them at exit would reach state already gone.
    static Engine* e = new Engine;
    return *e;
}

// The innermost running command's frame, or null when no command runs.
CommandResult* currentResult()
{
    auto& results = engine().results;
    return results.empty() ? nullptr : &results.back();
}

using SceneLock = std::lock_guard<std::recursive_mutex>;

}  // namespace

// Recursive, so a command that runs another command on the same thread takes the lock again
// without blocking.
std::recursive_mutex& sceneMutex()
{
    // Never destroyed, as the engine: a thread may still run a command while the process ends.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

void registerBuiltinCommand(const std::string& name, BuiltinCommand command)
{
    for (auto& entry : engine().builtins) {
        if (entry.first == name) {
            entry.second = command;
            return;
        }
    }
    engine().builtins.emplace_back(name, command);
}

// Values joined by single spaces: ints {1, 2} give "1 2", doubles use formatDouble, and a None
// result gives "".
std::string CommandResult::text() const
{
    std::ostringstream out;
    switch (kind) {
    case Kind::None: break;
    case Kind::Int:
        for (size_t i = 0; i < ints.size(); ++i) out << (i ? " " : "") << ints[i];
        break;
    case Kind::Double:
        for (size_t i = 0; i < doubles.size(); ++i) out << (i ? " " : "") << MString::formatDouble(doubles[i]);
        break;
    case Kind::String:
        for (size_t i = 0; i < strings.size(); ++i) out << (i ? " " : "") << strings[i];
        break;
    }
    return out.str();
}

size_t undoQueueLength() { return engine().undo.size(); }
size_t redoQueueLength() { return engine().redo.size(); }

// The text of the newest step; for a chunk, its last command's text.
std::string undoName() { return engine().undo.empty() ? std::string() : engine().undo.back().text; }
std::string redoName() { return engine().redo.empty() ? std::string() : engine().redo.back().text; }

// Counts every command of the plug-in still kept in the undo queue, the redo queue and an open
// chunk. Chunks are looked into: a chunk holding two of its commands counts 2, and the chunk
// wrapper itself does not count.
size_t queuedCommandsOf(const std::string& plugin)
{
    size_t count = 0;
    // Commands in undo chunks count one by one.
    auto countIn = [&plugin](const QueuedCommand& queued) -> size_t {
        auto* chunk = dynamic_cast<const ChunkCommand*>(queued.command.get());
        return chunk ? chunk->commandsOf(plugin) : queued.plugin == plugin ? 1 : 0;
    };
    for (const auto* queue : {&engine().undo, &engine().redo})
        for (const QueuedCommand& queued : *queue) count += countIn(queued);
    for (const QueuedCommand& queued : engine().chunk) count += countIn(queued);
    return count;
}

// Destroys newest first. Redo steps are newer than every undo step and the front of redo is the
// newest of them, so redo is emptied from the front before undo is emptied from the back. An open
// chunk is discarded and its depth reset, so a later closeUndoChunk returns false.
void flushUndoQueue()
{
    SceneLock lock(sceneMutex());
    // Newest first, so that a command is destroyed before the ones it followed.
    auto& e = engine();
    while (!e.chunk.empty()) e.chunk.pop_back();
    e.chunkDepth = 0;
    while (!e.redo.empty()) e.redo.pop_front();
    while (!e.undo.empty()) e.undo.pop_back();
}

namespace {

// Drops the oldest undo steps past a finite length; destroying them frees what they kept.
void trimUndoQueue()
{
    // With infinity off and length 50, a 52nd step drops the two oldest.
    auto& e = engine();
    if (e.infinite) return;
    while (e.undo.size() > static_cast<size_t>(e.length)) e.undo.pop_front();
}

// A new step on the undo queue ends what could be redone.
void keep(QueuedCommand command)
{
    // Inside a chunk the command waits in the chunk, and redo is cleared only when the chunk
    // closes and becomes a step.
    auto& e = engine();
    if (e.chunkDepth > 0) {
        e.chunk.push_back(std::move(command));
        return;
    }
    while (!e.redo.empty()) e.redo.pop_front();
    e.undo.push_back(std::move(command));
    trimUndoQueue();
}

}  // namespace

// Chunks nest by count; only closing the outermost makes a step.
void openUndoChunk()
{
    SceneLock lock(sceneMutex());
    ++engine().chunkDepth;
}

// False when no chunk is open. Open, open, run A, close, run B, close gives one step holding A
// then B, named by B's text; an outer chunk that held nothing adds no step.
bool closeUndoChunk()
{
    SceneLock lock(sceneMutex());
    auto& e = engine();
    if (e.chunkDepth == 0) return false;
    if (--e.chunkDepth > 0 || e.chunk.empty()) return true;
    std::vector<QueuedCommand> commands;
    commands.swap(e.chunk);
    // A chunk is named by the last command it holds.
    std::string text = commands.back().text;
    // The wrapper's plug-in is empty; queuedCommandsOf looks at the commands inside.
    keep(QueuedCommand{std::make_unique<ChunkCommand>(std::move(commands)), std::string(), std::move(text)});
    return true;
}

size_t openUndoChunks() { return static_cast<size_t>(engine().chunkDepth); }

int undoLength() { return engine().length; }
bool undoInfinite() { return engine().infinite; }

// Shortening a finite queue trims it at once.
void setUndoLength(int length, bool infinite)
{
    SceneLock lock(sceneMutex());
    engine().length = length;
    engine().infinite = infinite;
    trimUndoQueue();
}

bool undoState() { return engine().undoOn; }

void setUndoState(bool on)
{
    // Turning undo off forgets what could be undone.
    if (!on) flushUndoQueue();
    // Nothing is kept while this is false; see runStatement.
    engine().undoOn = on;
}

// Empty queue: a warning and success. Otherwise the newest step is undone and moves to redo
// whatever its status.
MStatus undoLast()
{
    SceneLock lock(sceneMutex());
    auto& e = engine();
    // An open chunk is closed first: undo takes back the whole of it.
    while (e.chunkDepth > 0) closeUndoChunk();
    if (e.undo.empty()) {
        MGlobal::displayWarning("There are no more commands to undo.");
        return MS::kSuccess;
    }
    QueuedCommand queued = std::move(e.undo.back());
    e.undo.pop_back();
    // The undoing flag is set only for the length of undoIt.
    setUndoing(true);
    MStatus status = queued.command->undoIt();
    setUndoing(false);
    e.redo.push_back(std::move(queued));
    return status;
}

// The step moves back onto undo directly rather than through keep, so the remaining redo steps
// stay and the queue is not trimmed.
MStatus redoLast()
{
    SceneLock lock(sceneMutex());
    auto& e = engine();
    while (e.chunkDepth > 0) closeUndoChunk();
    if (e.redo.empty()) {
        MGlobal::displayWarning("There are no more commands to redo.");
        return MS::kSuccess;
    }
    QueuedCommand queued = std::move(e.redo.back());
    e.redo.pop_back();
    setRedoing(true);
    MStatus status = queued.command->redoIt();
    setRedoing(false);
    e.undo.push_back(std::move(queued));
    return status;
}

namespace {

// A statement as command text: its name and words, quoted strings quoted again.
std::string statementText(const Statement& statement)
{
    // Writes quoted words with the escapes parseCommandLine reads, so the text parses back to the
    // same statement: echo with the quoted word a"b gives echo "a\"b".
    std::string text = statement.name;
    for (unsigned int i = 0; i < statement.args.length(); ++i) {
        const std::string word = statement.args.asString(i).str();
        text += ' ';
        if (!statement.args.isQuoted(i)) {
            text += word;
            continue;
        }
        text += '"';
        for (char c : word) {
            switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            case '\r': text += "\\r"; break;
            default: text += c; break;
            }
        }
        text += '"';
    }
    return text;
}

// Finds the command in this order: built-ins, plug-in commands, context commands; a built-in
// therefore hides a plug-in command of the same name. An unknown name displays an error and fails
// with kFailure.
MStatus runStatement(const Statement& statement, CommandResult* result, bool undoEnabled)
{
    Engine& e = engine();
    std::unique_ptr<MPxCommand> command;
    std::string plugin;
    MSyntax syntax;
    for (const auto& entry : e.builtins) {
        if (entry.first == statement.name) {
            // The creator's object is owned from here and destroyed on return unless kept for
            // undo.
            command.reset(entry.second.creator());
            if (entry.second.syntax) syntax = entry.second.syntax();
        }
    }
    if (!command) {
        std::shared_ptr<CommandType> type = findCommand(statement.name);
        if (type && type->creator) {
            command.reset(static_cast<MPxCommand*>(type->creator()));
            // Remembered so queuedCommandsOf can tell that the plug-in's code is still needed.
            plugin = type->plugin;
            if (type->syntax) syntax = type->syntax();
        }
    }
    if (!command) {
        if (std::shared_ptr<ContextCommandType> type = findContextCommand(statement.name)) {
            sendCommand([&statement] { return statementText(statement); });
            // A context command gets a result frame like any command but is never kept for undo.
            e.results.emplace_back();
            MStatus status = runContextCommand(*type, statement.args);
            // The frame is copied to the caller before it is popped.
            if (result) *result = e.results.back();
            e.results.pop_back();
            return status;
        }
    }
    if (!command) {
        MGlobal::displayError(MString("Cannot find procedure \"") + statement.name.c_str() + "\".");
        return MStatus(MS::kFailure, "unknown command: " + statement.name);
    }
    // Set before doIt, so syntax() inside doIt returns the declared syntax.
    MPxCommandAccess::setSyntax(*command, syntax, statement.name);
    sendCommand([&statement] { return statementText(statement); });
    e.results.emplace_back();
    // doIt gets the raw words; parsing them against the syntax is the command's own work.
    MStatus status = command->doIt(statement.args);
    if (result) *result = e.results.back();
    e.results.pop_back();
    // Kept only when the command succeeded, this call allows undo, undo is on and the command says
    // it is undoable; a failed command is never kept.
    if (status && undoEnabled && e.undoOn && command->isUndoable()) {
        keep(QueuedCommand{std::move(command), plugin, statementText(statement)});
    }
    return status;
}

}  // namespace

// Each factory sets the kind and the one field that kind reads.
CommandArgument CommandArgument::flag(const std::string& name)
{
    CommandArgument a;
    a.kind = Kind::Flag;
    a.text = name;
    return a;
}

CommandArgument CommandArgument::boolean(bool value)
{
    CommandArgument a;
    a.kind = Kind::Bool;
    a.boolValue = value;
    return a;
}

CommandArgument CommandArgument::integer(long long value)
{
    CommandArgument a;
    a.kind = Kind::Int;
    a.intValue = value;
    return a;
}

CommandArgument CommandArgument::number(double value)
{
    CommandArgument a;
    a.kind = Kind::Double;
    a.doubleValue = value;
    return a;
}

CommandArgument CommandArgument::string(const std::string& value)
{
    CommandArgument a;
    a.kind = Kind::String;
    a.text = value;
    return a;
}

namespace {

// A letter then letters and digits: "aim" and "wu2" pass, "world_up" and "2x" do not.
bool isFlagName(const std::string& name)
{
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string flagWord(const CommandArgument& a)
{
    // Adds the dash when missing: "q" and "-q" both give "-q".
    return !a.text.empty() && a.text[0] == '-' ? a.text : "-" + a.text;
}

// The syntax a command declares (plug-in commands and the built-ins that have one).
bool declaredSyntax(const std::string& command, MSyntax& syntax)
{
    // Built-ins first, then plug-in commands, as runStatement looks; context commands declare none
    // here.
    for (const auto& entry : engine().builtins) {
        if (entry.first == command && entry.second.syntax) return syntax = entry.second.syntax(), true;
    }
    std::shared_ptr<CommandType> type = findCommand(command);
    if (type && type->syntax) return syntax = type->syntax(), true;
    return false;
}

// Whether the flag, in a command of this syntax, stands alone: it takes no argument, or
// the command is queried (flags are asked about, not given values).
bool flagStandsAlone(const MSyntax& syntax, const std::string& word, bool query)
{
    // -q and -e stand alone only when the syntax enables them.
    if ((syntax.canQuery() && (word == "-q" || word == "-query")) || (syntax.canEdit() && (word == "-e" || word == "-edit"))) {
        return true;
    }
    const MSyntax::Flag* flag = syntax.findFlag(word);
    return flag && (query || flag->args.empty());
}

// A flag without arguments may come with a boolean, as a keyword does in a script: true
// gives the flag alone, false leaves it out. Only commands that declare a syntax say which
// flags those are; for the others the boolean stays an argument.
std::vector<CommandArgument> standAloneFlags(const std::string& command, const std::vector<CommandArgument>& args)
{
    using Kind = CommandArgument::Kind;
    // Commands without a declared syntax get their words unchanged.
    MSyntax syntax;
    if (!declaredSyntax(command, syntax)) return args;
    bool query = false;
    // First pass: the call is a query when -q is followed by nothing, by a non-boolean or by true;
    // [q, false] is no query. This is looked for only when the syntax allows queries.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].kind != Kind::Flag || !syntax.canQuery()) continue;
        std::string word = flagWord(args[i]);
        bool on = i + 1 >= args.size() || args[i + 1].kind != Kind::Bool || args[i + 1].boolValue;
        if ((word == "-q" || word == "-query") && on) query = true;
    }
    std::vector<CommandArgument> words;
    // Second pass: a stand-alone flag followed by a boolean keeps the flag for true and drops both
    // for false. [r, false] gives nothing; in a query, [q, true, aim, true] gives -q -aim even
    // though -aim takes three doubles.
    for (size_t i = 0; i < args.size(); ++i) {
        const CommandArgument& a = args[i];
        if (a.kind == Kind::Flag && i + 1 < args.size() && args[i + 1].kind == Kind::Bool &&
            flagStandsAlone(syntax, flagWord(a), query)) {
            if (args[i + 1].boolValue) words.push_back(a);
            ++i;
            continue;
        }
        words.push_back(a);
    }
    return words;
}

// The argument words of a structured call; strings go in as quoted words (never flags).
MStatus argumentList(const std::string& command, const std::vector<CommandArgument>& given, MArgList& list)
{
    using Kind = CommandArgument::Kind;
    // Stand-alone booleans are folded first; the remaining words are then written as the parser
    // expects them.
    for (const CommandArgument& a : standAloneFlags(command, given)) {
        switch (a.kind) {
        case Kind::Flag: {
            std::string name = flagWord(a).substr(1);
            // "-world up" or "_x" stop the call with kInvalidParameter before anything runs.
            if (!isFlagName(name)) return MStatus(MS::kInvalidParameter, command + ": Invalid flag '" + a.text + "'");
            list.appendToken("-" + name, false);
            break;
        }
        case Kind::Bool: list.appendToken(a.boolValue ? "true" : "false", false); break;
        case Kind::Int: list.appendToken(std::to_string(a.intValue), false); break;
        case Kind::Double:
            // NaN and infinity stop the call before anything runs.
            if (!std::isfinite(a.doubleValue)) {
                return MStatus(MS::kInvalidParameter, command + ": Invalid value " + MString::formatDouble(a.doubleValue));
            }
            list.appendToken(MString::formatDouble(a.doubleValue), false);
            break;
        case Kind::String: list.appendToken(a.text, true); break;
        }
    }
    return MS::kSuccess;
}

// The errors displayed since the log held `from` messages, one a line.
std::string errorsSince(size_t from)
{
    std::string text;
    // Only Error messages from index from on are taken; earlier warnings and infos are skipped.
    std::vector<Message> log = messageLog();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].kind != MessageKind::Error) continue;
        if (!text.empty()) text += "\n";
        text += log[i].text;
    }
    return text;
}

}  // namespace

// Runs one command from structured arguments, with no command-line parsing, so strings need no
// escaping. On failure *error gets the errors displayed during this call, one a line, or the
// status text when none was displayed.
MStatus runCommandArgs(const std::string& command, const std::vector<CommandArgument>& args, CommandResult* result,
                       std::string* error, bool undoEnabled)
{
    SceneLock lock(sceneMutex());
    if (result) *result = CommandResult();
    if (error) error->clear();
    // Taken before anything runs, so only this call's messages are gathered.
    const size_t logged = messageLog().size();
    Statement statement;
    statement.name = command;
    MStatus status = argumentList(command, args, statement.args);
    if (!status) {
        MGlobal::displayError(status.errorString());
    } else {
        status = runStatement(statement, result, undoEnabled);
    }
    if (!status && error) {
        *error = errorsSince(logged);
        if (error->empty()) error->assign(status.errorString().str());
    }
    return status;
}

// The whole line is parsed first, so a syntax error anywhere runs nothing. Statements then run in
// order and stop at the first failure; the ones before it stay done and may be kept for undo. Each
// statement overwrites *result, so it ends with the last one run.
MStatus runCommand(const std::string& commandLine, CommandResult* result, bool undoEnabled)
{
    SceneLock lock(sceneMutex());
    std::vector<Statement> statements;
    MStatus status = parseCommandLine(commandLine, statements);
    if (result) *result = CommandResult();
    if (!status) {
        MGlobal::displayError(status.errorString());
        return status;
    }
    for (const Statement& statement : statements) {
        status = runStatement(statement, result, undoEnabled);
        if (!status) return status;
    }
    return status;
}

// Looks up as runStatement does. A built-in without a syntax is known with an empty one; a context
// command reports query and edit enabled. For unknown names false is returned and *syntax is left
// alone.
bool commandSyntax(const std::string& command, MSyntax* syntax)
{
    SceneLock lock(sceneMutex());
    MSyntax found;
    bool known = false;
    for (const auto& entry : engine().builtins) {
        if (entry.first != command) continue;
        known = true;
        if (entry.second.syntax) found = entry.second.syntax();
    }
    if (!known) {
        if (std::shared_ptr<CommandType> type = findCommand(command)) {
            known = true;
            if (type->syntax) found = type->syntax();
        } else if (findContextCommand(command)) {
            known = true;
            found.enableQuery();
            found.enableEdit();
        }
    }
    if (known && syntax) *syntax = found;
    return known;
}

}  // namespace host

// ---------------------------------------------------------------------------------------
// MPxCommand

void MPxCommandAccess::setSyntax(MPxCommand& command, const MSyntax& syntax, const std::string& name)
{
    // The syntax is kept as a pointer the class stores untyped; any earlier copy is freed before
    // the new one is set.
    delete static_cast<MSyntax*>(command.syntax_);
    command.syntax_ = new MSyntax(syntax);
    command.command_ = name;
}

MPxCommand::MPxCommand() = default;
// Frees the syntax copy setSyntax made.
MPxCommand::~MPxCommand() { delete static_cast<MSyntax*>(syntax_); }

MStatus MPxCommand::doIt(const MArgList&) { return MS::kSuccess; }
MStatus MPxCommand::undoIt() { return MS::kSuccess; }
MStatus MPxCommand::redoIt() { return MS::kSuccess; }
// Not undoable by default, so a command that does not override this is never kept.
bool MPxCommand::isUndoable() const { return false; }
bool MPxCommand::hasSyntax() const { return true; }

// A copy; empty when the command was never run through the engine.
MSyntax MPxCommand::syntax() const { return syntax_ ? *static_cast<const MSyntax*>(syntax_) : MSyntax(); }

MString MPxCommand::commandString() const { return command_; }

namespace {

// Outside any running command, results go to a static frame that is reset on each call, so they
// are lost and an append outside a command starts again from empty.
host::CommandResult& resultFrame()
{
    static host::CommandResult discarded;
    host::CommandResult* current = host::currentResult();
    if (current) return *current;
    discarded = host::CommandResult();
    return discarded;
}

// Replaces the whole frame, clearing any earlier values and the boolean mark.
void resetTo(host::CommandResult& r, host::CommandResult::Kind kind, bool isArray)
{
    r = host::CommandResult();
    r.kind = kind;
    r.isArray = isArray;
}

// An int list meeting a double is converted: ints {1, 2} then 2.5 give doubles {1, 2, 2.5}. A None
// result takes the new kind; other kinds are kept. Appending always makes the result an array and
// clears the boolean mark.
void appendTo(host::CommandResult& r, host::CommandResult::Kind kind)
{
    r.isBool = false;
    if (r.kind != kind) {
        // A mixed list is kept in the most general kind.
        if (r.kind == host::CommandResult::Kind::Int && kind == host::CommandResult::Kind::Double) {
            for (int v : r.ints) r.doubles.push_back(v);
            r.ints.clear();
            r.kind = kind;
        } else if (r.kind == host::CommandResult::Kind::None) {
            r.kind = kind;
        }
    }
    r.isArray = true;
}

}  // namespace

// Stored as the int 1 or 0 with isBool set, after the int setter has reset the frame.
void MPxCommand::setResult(bool value)
{
    setResult(value ? 1 : 0);
    resultFrame().isBool = true;
}

void MPxCommand::setResult(int value)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::Int, false);
    r.ints.push_back(value);
}

void MPxCommand::setResult(unsigned int value) { setResult(static_cast<int>(value)); }

void MPxCommand::setResult(double value)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::Double, false);
    r.doubles.push_back(value);
}

void MPxCommand::setResult(const MString& value)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::String, false);
    r.strings.push_back(value.str());
}

void MPxCommand::setResult(const MIntArray& values)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::Int, true);
    for (unsigned int i = 0; i < values.length(); ++i) r.ints.push_back(values[i]);
}

void MPxCommand::setResult(const MDoubleArray& values)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::Double, true);
    for (unsigned int i = 0; i < values.length(); ++i) r.doubles.push_back(values[i]);
}

void MPxCommand::setResult(const MStringArray& values)
{
    host::CommandResult& r = resultFrame();
    resetTo(r, host::CommandResult::Kind::String, true);
    for (unsigned int i = 0; i < values.length(); ++i) r.strings.push_back(values[i].str());
}

void MPxCommand::appendToResult(int value)
{
    host::CommandResult& r = resultFrame();
    // Once the list is double, ints go in as doubles and the kind stays double.
    appendTo(r, r.kind == host::CommandResult::Kind::Double ? r.kind : host::CommandResult::Kind::Int);
    if (r.kind == host::CommandResult::Kind::Double) r.doubles.push_back(value);
    else r.ints.push_back(value);
}

void MPxCommand::appendToResult(double value)
{
    host::CommandResult& r = resultFrame();
    appendTo(r, host::CommandResult::Kind::Double);
    r.doubles.push_back(value);
}

void MPxCommand::appendToResult(const MString& value)
{
    host::CommandResult& r = resultFrame();
    appendTo(r, host::CommandResult::Kind::String);
    r.strings.push_back(value.str());
}

// Back to an empty None result; currentResultType then gives kNoArg.
void MPxCommand::clearResult() { resultFrame() = host::CommandResult(); }

MPxCommand::MResultType MPxCommand::currentResultType()
{
    switch (resultFrame().kind) {
    case host::CommandResult::Kind::Int: return kLong;
    case host::CommandResult::Kind::Double: return kDouble;
    case host::CommandResult::Kind::String: return kString;
    default: return kNoArg;
    }
}

void MPxCommand::displayInfo(const MString& text) { MGlobal::displayInfo(text); }
// The extra flag is ignored; the text goes to the message log.
void MPxCommand::displayWarning(const MString& text, bool) { MGlobal::displayWarning(text); }
void MPxCommand::displayError(const MString& text, bool) { MGlobal::displayError(text); }

// ---------------------------------------------------------------------------------------
// MGlobal::executeCommand with typed results.

namespace {

// Runs the whole command line with host::runCommand, then lets take read the last result. A result
// of another kind gives kInvalidParameter, but the command has already run and may be kept for
// undo.
template <class F>
MStatus runForResult(const MString& command, bool undoEnabled, F take)
{
    host::CommandResult result;
    MStatus status = host::runCommand(command.str(), &result, undoEnabled);
    if (!status) return status;
    return take(result) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter, "the result is of another kind");
}

}  // namespace

MStatus MGlobal::executeCommand(const MString& command, int& value, bool, bool undoEnabled)
{
    // Exactly one int; a one-element int array matches too, since isArray is not checked.
    return runForResult(command, undoEnabled, [&value](const host::CommandResult& r) {
        if (r.kind != host::CommandResult::Kind::Int || r.ints.size() != 1) return false;
        value = r.ints[0];
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, double& value, bool, bool undoEnabled)
{
    // A single int is also accepted and converted: a result of 3 gives 3.0.
    return runForResult(command, undoEnabled, [&value](const host::CommandResult& r) {
        if (r.kind == host::CommandResult::Kind::Int && r.ints.size() == 1) return value = r.ints[0], true;
        if (r.kind != host::CommandResult::Kind::Double || r.doubles.size() != 1) return false;
        value = r.doubles[0];
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& values, bool, bool undoEnabled)
{
    // A None result gives an empty array; any other kind leaves values unchanged.
    return runForResult(command, undoEnabled, [&values](const host::CommandResult& r) {
        if (r.kind != host::CommandResult::Kind::Int && r.kind != host::CommandResult::Kind::None) return false;
        values.clear();
        for (int v : r.ints) values.append(v);
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& values, bool, bool undoEnabled)
{
    // Anything but strings: ints are converted, and None gives an empty array.
    return runForResult(command, undoEnabled, [&values](const host::CommandResult& r) {
        if (r.kind == host::CommandResult::Kind::String) return false;
        values.clear();
        for (int v : r.ints) values.append(v);
        for (double v : r.doubles) values.append(v);
        return true;
    });
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& values, bool, bool undoEnabled)
{
    // A None result gives an empty array; numeric results fail and leave values unchanged.
    return runForResult(command, undoEnabled, [&values](const host::CommandResult& r) {
        values.clear();
        if (r.kind == host::CommandResult::Kind::String) {
            for (const auto& v : r.strings) values.append(MString(v));
        } else if (r.kind != host::CommandResult::Kind::None) {
            return false;
        }
        return true;
    });
}
