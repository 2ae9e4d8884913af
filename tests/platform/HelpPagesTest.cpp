// The user guide is a folder of hand-written HTML pages; these tests catch the faults such a folder
// collects over time: a topic the editor opens that is missing, a link to a renamed page or a
// removed anchor, and pages nobody can reach from the contents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path HelpRoot = fs::path(FLIPVANE_SOURCE_DIR) / "resources" / "help";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A link as written in a page: the file part (empty for "#anchor") and the anchor part.
struct Link {
    std::string target;
    std::string file;
    std::string anchor;
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The quoted values of the named attributes (lower-case names) in the order they appear; attribute
// names are matched in any letter case, as browsers do.
std::vector<std::string> AttributeValues(const std::string& html, const std::set<std::string>& names)
{
    const std::string lower = Lower(html);
    auto isNameChar = [&](size_t i) { return std::isalnum(static_cast<unsigned char>(lower[i])) || lower[i] == '-'; };
    std::vector<std::string> values;
    for (size_t i = 0; i < lower.size(); ++i) {
        if (!isNameChar(i) || (i > 0 && isNameChar(i - 1)))
            continue;
        size_t end = i;
        while (end < lower.size() && isNameChar(end))
            ++end;
        if (!names.count(lower.substr(i, end - i)))
            continue;
        size_t at = end;
        while (at < lower.size() && std::isspace(static_cast<unsigned char>(lower[at])))
            ++at;
        if (at >= lower.size() || lower[at] != '=')
            continue;
        ++at;
        while (at < lower.size() && std::isspace(static_cast<unsigned char>(lower[at])))
            ++at;
        if (at >= lower.size() || (lower[at] != '"' && lower[at] != '\''))
            continue;
        const size_t close = lower.find(lower[at], at + 1);
        if (close == std::string::npos)
            break;
        values.push_back(html.substr(at + 1, close - at - 1));
        i = close;
    }
    return values;
}

// Local links (href and src attributes) of a page. Links with a scheme (http:, mailto:) lead out of
// the guide and are not checked.
std::vector<Link> LocalLinks(const std::string& html)
{
    std::vector<Link> links;
    for (const std::string& target : AttributeValues(html, {"href", "src"})) {
        const size_t colon = target.find(':');
        if (colon != std::string::npos && target.find_first_of("/#?") > colon)
            continue;
        const size_t hash = target.find('#');
        links.push_back({target, target.substr(0, hash), hash == std::string::npos ? "" : target.substr(hash + 1)});
    }
    return links;
}

// Anchors a page offers to links: <a name="..."> and id="..." on any element.
std::set<std::string> Anchors(const std::string& html)
{
    const std::vector<std::string> values = AttributeValues(html, {"name", "id"});
    return std::set<std::string>(values.begin(), values.end());
}

bool IsPage(const fs::path& path)
{
    const std::string ext = Lower(path.extension().string());
    return ext == ".htm" || ext == ".html";
}

std::vector<fs::path> AllPages()
{
    std::vector<fs::path> pages;
    if (fs::is_directory(HelpRoot))
        for (const auto& entry : fs::recursive_directory_iterator(HelpRoot))
            if (entry.is_regular_file() && IsPage(entry.path()))
                pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::string CaseName(const fs::path& page)
{
    std::string name = fs::relative(page, HelpRoot).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Where a local link of a page leads; a link without a file part stays on the page.
fs::path Resolve(const fs::path& page, const Link& link)
{
    if (link.file.empty())
        return page;
    return (page.parent_path() / link.file).lexically_normal();
}

}  // namespace

// The topics the editor opens by name: Help > Contents and the Help buttons of two dialogs.
class HelpTopic : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpTopic, ExistsInTheSourceTree)
{
    EXPECT_TRUE(fs::is_regular_file(HelpRoot / GetParam())) << (HelpRoot / GetParam());
}

INSTANTIATE_TEST_SUITE_P(OpenedByTheEditor, HelpTopic,
                         ::testing::Values("html01/index.htm", "html01/Optimization_window.htm",
                                           "html01/Preferences_window.htm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return CaseName(HelpRoot / info.param);
                         });

// Every choice a dialog or a command offers is described where its Help leads.
struct Mention {
    const char* Page;
    const char* Text;
};

class HelpMention : public ::testing::TestWithParam<Mention> {};

TEST_P(HelpMention, ThePageDescribesTheChoice)
{
    EXPECT_NE(ReadFile(HelpRoot / "html01" / GetParam().Page).find(GetParam().Text), std::string::npos)
        << GetParam().Page << " says nothing of \"" << GetParam().Text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Choices, HelpMention,
                         ::testing::Values(Mention{"Preferences_window.htm", "Best quality"},
                                           Mention{"Preferences_window.htm", "<span class=\"ui\">Quality</span>"},
                                           Mention{"Video.htm", "Best quality"},
                                           Mention{"Optimization_window.htm", "Lossy compression"},
                                           Mention{"Command_line.htm", "<code>best</code>"},
                                           Mention{"Command_line.htm", "<code>--quality Q</code>"}),
                         [](const ::testing::TestParamInfo<Mention>& info) {
                             std::string name = std::string(info.param.Page) + "_" + info.param.Text;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

class HelpPage : public ::testing::TestWithParam<fs::path> {};

TEST_P(HelpPage, EveryLocalLinkLeadsToAnExistingFileAndAnchor)
{
    const fs::path& page = GetParam();
    const std::string html = ReadFile(page);
    for (const Link& link : LocalLinks(html)) {
        const fs::path target = Resolve(page, link);
        // The guide is installed as one folder, so a link must stay inside it.
        const std::string relative = fs::relative(target, HelpRoot).string();
        EXPECT_FALSE(relative.rfind("..", 0) == 0) << "\"" << link.target << "\" leaves the help folder";
        if (!fs::is_regular_file(target)) {
            ADD_FAILURE() << "\"" << link.target << "\" points to a missing file " << target;
            continue;
        }
        // Links are case-sensitive on Linux: the name must match the file exactly.
        EXPECT_EQ(fs::canonical(target).filename(), target.filename()) << link.target;
        if (!link.anchor.empty() && IsPage(target)) {
            EXPECT_TRUE(Anchors(ReadFile(target)).count(link.anchor))
                << "\"" << link.target << "\" names an anchor that " << target.filename() << " lacks";
        }
    }
}

TEST_P(HelpPage, LinksBackToTheContents)
{
    const fs::path& page = GetParam();
    const fs::path contents = HelpRoot / "html01" / "index.htm";
    if (page == contents)
        return;  // the contents page is where the links lead
    bool found = false;
    for (const Link& link : LocalLinks(ReadFile(page)))
        found = found || Resolve(page, link) == contents.lexically_normal();
    EXPECT_TRUE(found) << page.filename() << " has no link to index.htm";
}

TEST_P(HelpPage, HasATitleAndDeclaresItsEncoding)
{
    // Qt's text browser falls back to Latin-1 without the declaration, garbling every non-ASCII letter.
    const std::string html = Lower(ReadFile(GetParam()));
    const size_t title = html.find("<title>");
    ASSERT_NE(title, std::string::npos);
    EXPECT_GT(html.find("</title>"), title + 7) << "empty title";
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Guide, HelpPage, ::testing::ValuesIn(AllPages()),
                         [](const ::testing::TestParamInfo<fs::path>& info) { return CaseName(info.param); });

TEST(HelpGuide, EveryPageCanBeReachedFromTheContents)
{
    const std::vector<fs::path> pages = AllPages();
    ASSERT_FALSE(pages.empty()) << "no help pages under " << HelpRoot;

    std::set<fs::path> reached;
    std::vector<fs::path> queue{(HelpRoot / "html01" / "index.htm").lexically_normal()};
    while (!queue.empty()) {
        const fs::path page = queue.back();
        queue.pop_back();
        if (!reached.insert(page).second || !fs::is_regular_file(page))
            continue;
        for (const Link& link : LocalLinks(ReadFile(page))) {
            const fs::path target = Resolve(page, link);
            if (IsPage(target))
                queue.push_back(target);
        }
    }
    for (const fs::path& page : pages)
        EXPECT_TRUE(reached.count(page.lexically_normal())) << page.filename() << " is not linked from any page";
}

// The checks above are only as good as the link reader; make sure it sees what a browser sees.
TEST(HelpLinkReader, FindsQuotedLinksInAnyCaseAndSkipsExternalOnes)
{
    const std::string html =
        R"(<a href="Timing.htm#set">a</a> <A HREF='Frames.htm'>b</A> <img src="pic.png" alt="">)"
        R"( <a href="#top">c</a> <a href="https://example.org/x.htm">d</a> <a href="mailto:x@y">e</a>)";
    const std::vector<Link> links = LocalLinks(html);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].file, "Timing.htm");
    EXPECT_EQ(links[0].anchor, "set");
    EXPECT_EQ(links[1].file, "Frames.htm");
    EXPECT_EQ(links[2].file, "pic.png");
    EXPECT_EQ(links[3].file, "");
    EXPECT_EQ(links[3].anchor, "top");
}

TEST(HelpLinkReader, FindsNamedAndIdentifiedAnchors)
{
    const std::set<std::string> anchors = Anchors(R"(<h2><a name="set">x</a></h2><p id='note'>y</p>)");
    EXPECT_EQ(anchors, (std::set<std::string>{"set", "note"}));
}
