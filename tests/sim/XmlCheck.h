// A small well-formedness check of XML documents, for the pictures lumivar-sim renders.
//
//   std::string error;
//   auto texts = Lumivar::Sim::Test::xmlCheck(svg, error);   // nullopt when not well formed
//   // *texts: the character data of every element, each as its element closes
//   auto root = Lumivar::Sim::Test::xmlParse(svg, error);    // the element tree, or nullopt
//   root->attr("width");                                     // "" when absent
//   xmlFind(*root, [](auto const& e, auto const& path) { return e.attr("class") == "card"; });
//
// Checks: an optional XML declaration, comments, one DOCTYPE before the root, exactly one root
// element, names of tags, attributes quoted with ' or " and not repeated within a tag, matching
// end tags, character and entity references (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;), no '<'
// or bare '&' in character data or attribute values, nothing but blanks after the root.
// Enough for documents this project writes; not a validating parser.
#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Lumivar::Sim::Test {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attrs;  // values with references resolved
  std::string text;                          // its own character data, not its children's
  std::vector<XmlElement> children;

  std::string attr(std::string const& key) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? "" : it->second;
  }
};

// The elements from the root down to one element, the element last.
using XmlPath = std::vector<XmlElement const*>;

namespace detail {

inline bool nameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}
inline bool nameChar(char c) {
  return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

class XmlChecker {
 public:
  explicit XmlChecker(std::string_view doc) : s_(doc) {}

  bool run(std::string& error) {
    if (!document()) {
      error = error_ + " at offset " + std::to_string(i_);
      return false;
    }
    return true;
  }
  std::vector<std::string> const& texts() const { return texts_; }
  XmlElement const& root() const { return root_; }

 private:
  bool fail(std::string what) {
    error_ = std::move(what);
    return false;
  }
  bool at(std::string_view p) const { return s_.substr(i_, p.size()) == p; }
  void blanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool skipPast(std::string_view end, char const* what) {
    auto pos = s_.find(end, i_);
    if (pos == std::string_view::npos) return fail(std::string("unterminated ") + what);
    i_ = pos + end.size();
    return true;
  }
  bool name(std::string& out) {
    if (i_ >= s_.size() || !nameStart(s_[i_])) return fail("expected a name");
    std::size_t start = i_;
    while (i_ < s_.size() && nameChar(s_[i_])) ++i_;
    out = std::string(s_.substr(start, i_ - start));
    return true;
  }
  // Character data up to '<' (or `quote` inside an attribute value), references resolved.
  bool chars(char quote, std::string& out) {
    while (i_ < s_.size() && s_[i_] != '<' && s_[i_] != quote) {
      if (s_[i_] == '&') {
        auto semi = s_.find(';', i_);
        if (semi == std::string_view::npos) return fail("bare '&'");
        std::string_view ref = s_.substr(i_ + 1, semi - i_ - 1);
        static std::set<std::string_view> const named = {"amp", "lt", "gt", "quot", "apos"};
        bool numeric = ref.size() > 1 && ref[0] == '#';
        if (numeric) {
          bool hex = ref[1] == 'x';
          std::string_view digits = ref.substr(hex ? 2 : 1);
          if (digits.empty()) return fail("empty character reference");
          for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                      : std::isdigit(static_cast<unsigned char>(c))))
              return fail("bad character reference");
        } else if (!named.count(ref)) {
          return fail("unknown entity '" + std::string(ref) + "'");
        }
        out += ref == "amp"    ? "&"
               : ref == "lt"   ? "<"
               : ref == "gt"   ? ">"
               : ref == "quot" ? "\""
               : ref == "apos" ? "'"
                               : "?";
        i_ = semi + 1;
        continue;
      }
      out += s_[i_++];
    }
    return true;
  }
  bool misc() {
    for (;;) {
      blanks();
      if (at("<!--")) {
        if (!skipPast("-->", "comment")) return false;
      } else if (at("<?")) {
        if (!skipPast("?>", "processing instruction")) return false;
      } else {
        return true;
      }
    }
  }
  bool document() {
    if (at("\xEF\xBB\xBF")) i_ += 3;
    if (!misc()) return false;
    if (at("<!DOCTYPE")) {
      if (!skipPast(">", "DOCTYPE")) return false;
      if (!misc()) return false;
    }
    if (!at("<")) return fail("no root element");
    if (!element(root_)) return false;
    if (!misc()) return false;
    if (i_ != s_.size()) return fail("content after the root element");
    return true;
  }
  bool element(XmlElement& out) {
    ++i_;  // '<'
    std::string& tag = out.name;
    if (!name(tag)) return false;
    std::set<std::string> attrs;
    for (;;) {
      std::size_t before = i_;
      blanks();
      if (at("/>")) {
        i_ += 2;
        return true;
      }
      if (at(">")) {
        ++i_;
        break;
      }
      if (i_ == before) return fail("expected a blank between attributes of <" + tag + ">");
      std::string attr;
      if (!name(attr)) return false;
      if (!attrs.insert(attr).second) return fail("attribute " + attr + " repeated");
      blanks();
      if (!at("=")) return fail("attribute " + attr + " without a value");
      ++i_;
      blanks();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
        return fail("attribute " + attr + " not quoted");
      char quote = s_[i_++];
      std::string value;
      if (!chars(quote, value)) return false;
      if (i_ >= s_.size() || s_[i_] != quote) return fail("'<' in attribute " + attr);
      ++i_;
      out.attrs[attr] = value;
    }
    std::string& text = out.text;
    for (;;) {
      if (!chars('\0', text)) return false;
      if (i_ >= s_.size()) return fail("<" + tag + "> not closed");
      if (at("</")) {
        i_ += 2;
        std::string end;
        if (!name(end)) return false;
        if (end != tag) return fail("</" + end + "> closes <" + tag + ">");
        blanks();
        if (!at(">")) return fail("malformed end tag </" + end);
        ++i_;
        texts_.push_back(text);
        return true;
      }
      if (at("<!--")) {
        if (!skipPast("-->", "comment")) return false;
      } else if (at("<![CDATA[")) {
        std::size_t start = i_ + 9;
        if (!skipPast("]]>", "CDATA section")) return false;
        text += std::string(s_.substr(start, i_ - 3 - start));
      } else if (at("<?")) {
        if (!skipPast("?>", "processing instruction")) return false;
      } else if (!element(out.children.emplace_back())) {
        return false;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;
  std::vector<std::string> texts_;
  XmlElement root_;
};

}  // namespace detail

inline std::optional<std::vector<std::string>> xmlCheck(std::string_view doc, std::string& error) {
  detail::XmlChecker checker(doc);
  if (!checker.run(error)) return std::nullopt;
  return checker.texts();
}

inline std::optional<XmlElement> xmlParse(std::string_view doc, std::string& error) {
  detail::XmlChecker checker(doc);
  if (!checker.run(error)) return std::nullopt;
  return checker.root();
}

// Every element under `root` (itself included) for which `pick(element, path)` holds, in
// document order, each as its path from `root`.
inline std::vector<XmlPath> xmlFind(
    XmlElement const& root, std::function<bool(XmlElement const&, XmlPath const&)> const& pick) {
  std::vector<XmlPath> found;
  XmlPath path;
  std::function<void(XmlElement const&)> visit = [&](XmlElement const& e) {
    path.push_back(&e);
    if (pick(e, path)) found.push_back(path);
    for (auto const& child : e.children) visit(child);
    path.pop_back();
  };
  visit(root);
  return found;
}

}  // namespace Lumivar::Sim::Test
