// corvane_resgen: turns the table of numbered resources (resources.tsv) into C++ sources that the
// program compiles in. It runs on the build machine only and needs nothing but zlib.
//
//   corvane_resgen --table <resources.tsv> --out <folder> --last <id> [--raw <id,id,...>]
//
// The table lists "<id><TAB><path relative to the table's folder>" for every id from 1 to <last>;
// empty lines and lines starting with '#' are ignored. For each id the tool writes
// BinaryResourceNNN.cpp with the stored bytes of that resource, and BinaryResourceTable.cpp with
// the sizes and the pointers. The ids given with --raw are stored as they are; every other
// resource is stored as a zlib stream, also where that is larger than the content, because
// the reader tells the two apart by their sizes alone. A file is only rewritten when its text
// changes, so that touching one resource recompiles one source.

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    std::string tablePath;
    std::string outputFolder;
    int lastId = 0;
    std::set<int> rawIds;
};

struct Resource
{
    int id = 0;
    std::string path;
    int contentSize = 0;
    std::vector<unsigned char> stored;
};

int parseId (const std::string& text, const std::string& context)
{
    if (text.empty() || text.find_first_not_of ("0123456789") != std::string::npos || text.size() > 9)
        throw Failure (context + ": \"" + text + "\" is not a resource id");

    return std::atoi (text.c_str());
}

Options parseArguments (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];

        if (i + 1 >= argc)
            throw Failure ("option " + name + " needs a value");

        const std::string value = argv[++i];

        if (name == "--table")
        {
            options.tablePath = value;
        }
        else if (name == "--out")
        {
            options.outputFolder = value;
        }
        else if (name == "--last")
        {
            options.lastId = parseId (value, "--last");
        }
        else if (name == "--raw")
        {
            std::stringstream list (value);
            std::string item;

            while (std::getline (list, item, ','))
                options.rawIds.insert (parseId (item, "--raw"));
        }
        else
        {
            throw Failure ("unknown option " + name);
        }
    }

    if (options.tablePath.empty() || options.outputFolder.empty() || options.lastId < 1)
        throw Failure ("usage: corvane_resgen --table <resources.tsv> --out <folder> --last <id> [--raw <id,...>]");

    for (auto id : options.rawIds)
        if (id < 1 || id > options.lastId)
            throw Failure ("--raw names id " + std::to_string (id) + ", which is outside 1 to " +
                           std::to_string (options.lastId));

    return options;
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? std::string (".") : path.substr (0, slash);
}

std::vector<unsigned char> readFile (const std::string& path, const std::string& context)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        throw Failure (context + ": cannot open " + path + " (" + std::strerror (errno) + ")");

    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    if (in.bad())
        throw Failure (context + ": cannot read " + path);

    return bytes;
}

/** Reads the table: every id from 1 to lastId exactly once, nothing else. */
std::map<int, std::string> readTable (const Options& options)
{
    std::ifstream in (options.tablePath);

    if (! in)
        throw Failure ("cannot open the resource table " + options.tablePath);

    std::map<int, std::string> paths;
    std::string line;
    int lineNumber = 0;

    while (std::getline (in, line))
    {
        ++lineNumber;
        const auto context = options.tablePath + ":" + std::to_string (lineNumber);

        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        if (line.empty() || line[0] == '#')
            continue;

        const auto tab = line.find ('\t');

        if (tab == std::string::npos)
            throw Failure (context + ": expected \"<id><TAB><path>\"");

        const auto id = parseId (line.substr (0, tab), context);
        const auto path = line.substr (tab + 1);

        if (id < 1 || id > options.lastId)
            throw Failure (context + ": id " + std::to_string (id) + " is outside 1 to " +
                           std::to_string (options.lastId));

        if (path.empty() || path.find ('\t') != std::string::npos)
            throw Failure (context + ": id " + std::to_string (id) + " has no single file path");

        if (! paths.emplace (id, path).second)
            throw Failure (context + ": id " + std::to_string (id) + " is listed twice");
    }

    std::string missing;

    for (int id = 1; id <= options.lastId; ++id)
        if (paths.count (id) == 0)
            missing += (missing.empty() ? "" : ", ") + std::to_string (id);

    if (! missing.empty())
        throw Failure (options.tablePath + ": no file listed for the id(s) " + missing);

    return paths;
}

Resource loadResource (int id, const std::string& path, const Options& options)
{
    const auto context = "resource " + std::to_string (id);
    auto content = readFile (folderOf (options.tablePath) + "/" + path, context);

    // The table stores sizes as int32, and zlib takes uLong lengths.
    if (content.size() > (size_t)std::numeric_limits<int32_t>::max() / 2)
        throw Failure (context + ": " + path + " is too large to embed");

    Resource resource;
    resource.id = id;
    resource.path = path;
    resource.contentSize = (int)content.size();

    if (options.rawIds.count (id) != 0)
    {
        resource.stored = std::move (content);
        return resource;
    }

    auto storedSize = compressBound ((uLong)content.size());
    resource.stored.resize (storedSize);

    if (compress2 (resource.stored.data(), &storedSize, content.data(), (uLong)content.size(), 9) != Z_OK)
        throw Failure (context + ": zlib could not compress " + path);

    resource.stored.resize (storedSize);

    // The reader knows a raw entry only by its two sizes being equal.
    if ((int)resource.stored.size() == resource.contentSize)
        throw Failure (context + ": " + path + " compresses to exactly its own size (" + std::to_string (storedSize) +
                       " bytes), so it would read as stored raw; change the file by a byte");

    return resource;
}

std::string idText (int id)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%03d", id);
    return text;
}

std::string symbolOf (int id)
{
    return "resource" + idText (id);
}

/** The stored bytes as a string literal: printable characters as they are, everything else (and
    the characters that mean something inside a literal) as three-digit octal escapes, which
    cannot swallow a following digit the way hexadecimal escapes would.
*/
void appendLiteral (std::string& text, const std::vector<unsigned char>& bytes)
{
    constexpr size_t lineLength = 120;
    std::string line;

    text += "    \"";

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto c = bytes[i];

        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != '?')
        {
            line += (char)c;
        }
        else
        {
            line += '\\';
            line += (char)('0' + ((c >> 6) & 7));
            line += (char)('0' + ((c >> 3) & 7));
            line += (char)('0' + (c & 7));
        }

        if (line.size() >= lineLength && i + 1 < bytes.size())
        {
            text += line;
            text += "\"\n    \"";
            line.clear();
        }
    }

    text += line;
    text += "\"";
}

std::string resourceSource (const Resource& resource, bool raw)
{
    const auto symbol = symbolOf (resource.id);
    std::string text;
    text.reserve (resource.stored.size() * 4 + 512);

    text += "// Generated by corvane_resgen from resources/" + resource.path + "; do not edit.\n";
    text += "// " + std::to_string (resource.contentSize) + " content bytes, stored " +
            (raw ? std::string ("raw") : "zlib-compressed in " + std::to_string (resource.stored.size()) + " bytes") +
            ".\n\n";
    text += "namespace cmn::resdata\n{\n\n";
    text += "extern const unsigned char " + symbol + "[];\n";
    text += "const unsigned char " + symbol + "[] =\n";
    appendLiteral (text, resource.stored);
    text += ";\n\n} // namespace cmn::resdata\n";
    return text;
}

std::string tableSource (const std::vector<Resource>& resources)
{
    std::string text;
    text += "// Generated by corvane_resgen from resources/resources.tsv; do not edit.\n\n";
    text += "#include \"resources/BinaryResourceTable.h\"\n\n";
    text += "namespace cmn::resdata\n{\n\n";

    for (auto& resource : resources)
        text += "extern const unsigned char " + symbolOf (resource.id) + "[];\n";

    text += "\nnamespace\n{\n";
    text += "constexpr int lastId = " + std::to_string (resources.size()) + ";\n\n";
    text += "const Entry entries[lastId] = {\n";

    for (auto& resource : resources)
        text += "    { " + std::to_string (resource.stored.size()) + ", " + std::to_string (resource.contentSize) +
                ", " + symbolOf (resource.id) + " },\n";

    text += "};\n} // namespace\n\n";
    text += "const Entry* getEntry (int id)\n{\n";
    text += "    return id >= 1 && id <= lastId ? entries + (id - 1) : nullptr;\n";
    text += "}\n\n} // namespace cmn::resdata\n";
    return text;
}

void writeIfChanged (const std::string& path, const std::string& text)
{
    {
        std::ifstream in (path, std::ios::binary);

        if (in)
        {
            const std::string old ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

            if (old == text)
                return;
        }
    }

    const auto temporary = path + ".tmp";

    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (text.data(), (std::streamsize)text.size());
        out.close();

        if (! out)
            throw Failure ("cannot write " + temporary);
    }

    if (std::rename (temporary.c_str(), path.c_str()) != 0)
        throw Failure ("cannot replace " + path + " (" + std::strerror (errno) + ")");
}

void run (const Options& options)
{
    const auto paths = readTable (options);

    std::vector<Resource> resources;
    resources.reserve (paths.size());

    for (auto& [id, path] : paths)
        resources.push_back (loadResource (id, path, options));

    for (auto& resource : resources)
        writeIfChanged (options.outputFolder + "/BinaryResource" + idText (resource.id) + ".cpp",
                        resourceSource (resource, options.rawIds.count (resource.id) != 0));

    writeIfChanged (options.outputFolder + "/BinaryResourceTable.cpp", tableSource (resources));
}

} // namespace

int main (int argc, char** argv)
{
    try
    {
        run (parseArguments (argc, argv));
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "corvane_resgen: error: " << e.what() << std::endl;
        return 1;
    }
}
