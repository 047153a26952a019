// zopl-lsp over a pipe as an editor drives it: every method, bad frames, exit statuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server_process.h"

namespace zopl::lsp::testing {
namespace {

// Starts real server processes, sends them JSON-RPC messages and compares the answers and the
// published diagnostics with literal values. The small builders below make the params that the
// tests share, and the OpenScript fixture adds the handshake, an open document and checked
// requests on top of ServerProcess. A conversation runs initialize, initialized, didOpen, then
// changes and requests; the Protocol tests break that order on purpose. Positions count from 0,
// while the messages meant for people number lines from 1.
const std::string uri = "file:///work/script.zopl";

// Read in binary so that line endings reach the server as they are on disk. A file that cannot be
// opened gives an empty string, which shows up as missing diagnostics in the test that uses it.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZOPL_LSP_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

json position(int line, int character) {
  return {{"line", line}, {"character", character}};
}

// A range within one line. The end is exclusive, so start equal to end marks a place to insert at.
json range(int line, int start, int end) {
  return {{"start", position(line, start)}, {"end", position(line, end)}};
}

// A didChange of the document to `version` with these changes.
json changed(int version, json changes) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}},
          {"contentChanges", std::move(changes)}};
}

// One incremental change: `where` is replaced by the text. A change without a range, as one test
// builds by hand, replaces the whole document.
json edit(const json& where, const std::string& text) {
  return {{"range", where}, {"text", text}};
}

// The params shared by hover, definition, completion and rename. Tests add members such as
// "context" or "newName" to the result where a method needs more.
json at(int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

// A server that has been initialized, with one document open.
class OpenScript : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function, so
  // the test body goes on after it. The document is opened as version 1, which is why the tests
  // number their changes from 2.
  void open(const std::string& text, bool offerUtf8 = true) {
    const json answer = server.request("initialize", initializeParams(offerUtf8));
    ASSERT_TRUE(answer.contains("result")) << answer;
    server.notify("initialized", json::object());
    server.notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "zopl"}, {"version", 1}, {"text", text}}}});
  }
  // Uses EXPECT, as a function that returns a value cannot use ASSERT. An error answer fails the
  // test and gives null.
  json result(const std::string& method, json params) {
    const json answer = server.request(method, std::move(params));
    EXPECT_TRUE(answer.contains("result")) << method << ": " << answer;
    return answer.value("result", json());
  }
  // The 0 returned when there is no error equals none of the codes expected, so the caller's
  // comparison fails as well.
  int errorCode(const std::string& method, json params) {
    const json answer = server.request(method, std::move(params));
    EXPECT_TRUE(answer.contains("error")) << method << ": " << answer;
    return answer.contains("error") ? answer["error"]["code"].get<int>() : 0;
  }
  // A null hover, which means nothing to say here, becomes an empty string.
  std::string hoverText(int line, int character) {
    const json answer = result("textDocument/hover", at(line, character));
    return answer.is_null() ? "" : answer["contents"]["value"].get<std::string>();
  }

  // GoogleTest builds a new fixture object for each test, so each has its own server and no
  // document carries over.
  ServerProcess server;
};

// A warning's place and full message. The line counts from 0 and the end is exclusive: {5, 8, 13}
// covers the five characters of "12abc".
struct Expected {
  int line;
  int start;
  int end;
  std::string message;
};

TEST_F(OpenScript, PublishesEachCommonMistakeOnThePartAtFault) {
  open(fixture("mistakes.zopl"));
  const json published = server.diagnostics(uri);
  EXPECT_EQ(published["version"], 1);
  const std::vector<Expected> expected = {
      {2, 9, 10,
       "'limit=10' is declared as one name: '=' counts only as a word of its own, between blanks"},
      {3, 0, 4, "'prnt' is not a statement: the line is ignored"},
      {4, 6, 13,
       "'\"a\";\"b\"' is one item (a ';' needs a blank after it to end an item): it writes "
       "'a\";\"b'"},
      {5, 8, 13, "'12abc' reads as 12: the number ends before 'abc'"},
      {6, 6, 11, "'total' is not declared before this line: it writes 0"},
      {7, 4, 6, "'a,' is declared with the comma in its name: a ',' after a name is part of it"},
      {7, 7, 11,
       "'b, c' is ignored: a name that ends in ',' ends the declarations unless a ',' comes next"},
      {8, 6, 10,
       "'1.5s' reads as 1.5: the number ends before 's', and 'sleep' waits 2 milliseconds"},
      {9, 6, 15,
       "unclosed quote: the rest of the line, blanks and apostrophes included, is one item: it "
       "writes 'unclose'"},
  };
  const json& diagnostics = published["diagnostics"];
  // One more than the table holds, for the hint about unreached lines, which comes last. ASSERT
  // stops here on a wrong count, before the loop could index past the end.
  ASSERT_EQ(diagnostics.size(), expected.size() + 1) << diagnostics.dump(1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& diagnostic = diagnostics[i];
    EXPECT_EQ(diagnostic["range"], range(expected[i].line, expected[i].start, expected[i].end))
        << i;
    EXPECT_EQ(diagnostic["message"], expected[i].message);
    // Severity 2 is a warning in the protocol; the 4 further down is a hint, and tag 1 marks
    // unnecessary code, which editors fade.
    EXPECT_EQ(diagnostic["severity"], 2);
    EXPECT_EQ(diagnostic["source"], "zopl");
  }
  // The lines after "end": a hint that they are never reached, greyed out.
  const json& unreached = diagnostics.back();
  EXPECT_EQ(unreached["severity"], 4);
  EXPECT_EQ(unreached["tags"], json::array({1}));
  EXPECT_EQ(unreached["range"], (json{{"start", position(12, 0)}, {"end", position(13, 0)}}));
  EXPECT_EQ(unreached["message"], "never reached: the run ends at the 'end' on line 12");
}

TEST_F(OpenScript, RepublishesAfterFullAndIncrementalChanges) {
  open("dim x\nprint y\n");
  ASSERT_EQ(server.diagnostics(uri)["diagnostics"].size(), 1u);
  // Incremental: "y" becomes "x", and the finding goes.
  server.notify("textDocument/didChange", changed(2, json::array({edit(range(1, 6, 7), "x")})));
  // Waiting for the new diagnostics before the next change keeps the versions apart; changes that
  // arrive together are checked once.
  json published = server.diagnostics(uri);
  EXPECT_EQ(published["version"], 2);
  EXPECT_EQ(published["diagnostics"], json::array());
  // Two edits in one change, the second on the text the first left.
  server.notify(
      "textDocument/didChange",
      changed(3, json::array({edit(range(0, 4, 5), "n"), edit(range(1, 0, 0), "prnt\n")})));
  published = server.diagnostics(uri);
  EXPECT_EQ(published["version"], 3);
  ASSERT_EQ(published["diagnostics"].size(), 2u) << published.dump(1);
  EXPECT_EQ(published["diagnostics"][0]["range"], range(1, 0, 4));
  EXPECT_EQ(published["diagnostics"][1]["message"],
            "'x' is not declared before this line: it writes 0");
  EXPECT_EQ(published["diagnostics"][1]["range"], range(2, 6, 7));
  // Full: the whole text replaced.
  server.notify("textDocument/didChange",
                changed(4, json::array({json{{"text", "end of story\n"}}})));
  published = server.diagnostics(uri);
  EXPECT_EQ(published["diagnostics"][0]["message"], "'of story' is ignored: 'end' takes nothing");
  EXPECT_EQ(published["diagnostics"][0]["range"], range(0, 4, 12));
  // A save changes nothing: the document is the one the changes made.
  server.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
  EXPECT_NE(hoverText(0, 1).find("Stops the script."), std::string::npos);
}

TEST_F(OpenScript, ChecksABurstOfChangesOnce) {
  open("dim a\n");
  EXPECT_EQ(server.diagnostics(uri)["version"], 1);
  // Three keystrokes read at once: the diagnostics wait for the last.
  std::string burst;
  for (int version = 2; version <= 4; ++version) {
    burst += ServerProcess::framed(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params", changed(version, json::array({edit(range(1, 0, 0), "p")}))}});
  }
  server.sendRaw(burst);
  const json published = server.diagnostics(uri);
  // The very next diagnostics after version 1 are those of version 4: nothing was published for 2
  // or 3, yet all three edits were applied.
  EXPECT_EQ(published["version"], 4);
  ASSERT_EQ(published["diagnostics"].size(), 1u);
  EXPECT_EQ(published["diagnostics"][0]["message"],
            "'ppp' is not a statement: the line is ignored");
}

TEST_F(OpenScript, CountsPositionsInTheEncodingAgreed) {
  // "é" is one UTF-16 unit and two bytes, "😀" two units and four bytes.
  const std::string line = "print \"\xC3\xA9\xF0\x9F\x98\x80\"; nope";
  for (const bool utf8 : {true, false}) {
    // A new process for each encoding, because it is settled at initialize and a second initialize
    // is refused.
    ServerProcess fresh;
    const json answer = fresh.request("initialize", initializeParams(utf8));
    // UTF-16 is what the protocol falls back on when the client does not offer UTF-8.
    EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], utf8 ? "utf-8" : "utf-16");
    fresh.notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "zopl"}, {"version", 1}, {"text", "dim a\n" + line}}}});
    const json diagnostics = fresh.diagnostics(uri)["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u);
    // Before "nope" stand 10 ASCII characters, the accented letter and the emoji: 10 + 2 + 4 = 16
    // bytes, or 10 + 1 + 2 = 13 units.
    EXPECT_EQ(diagnostics[0]["range"], utf8 ? range(1, 16, 20) : range(1, 13, 17));
    // An edit just after the emoji, in the same units: "nope" becomes "a".
    fresh.notify("textDocument/didChange",
                 changed(2, json::array({edit(utf8 ? range(1, 16, 20) : range(1, 13, 17), "a")})));
    // The declared a leaves nothing to report. Had the edit been placed in the wrong units, part
    // of "nope" or of the quoted text would have been replaced instead.
    EXPECT_EQ(fresh.diagnostics(uri)["diagnostics"], json::array());
  }
}

// Characters beyond ASCII before a finding, and a name cut short in its
// message where the cut would fall inside a character: the range is in the
// units agreed, and the message is whole UTF-8.
TEST_F(OpenScript, PlacesFindingsAfterCharactersBeyondAscii) {
  // 41 characters in 42 bytes, the accented letter being the 40th and 41st byte. The name's range
  // therefore ends at 6 + 41 = 47 in units and 6 + 42 = 48 in bytes, while the shortened message
  // keeps only the 39 a's.
  const std::string longName = std::string(39, 'a') + "\xC3\xA9" + "b";
  struct Case {
    std::string line;
    json utf16;
    json utf8;
    std::string messageStart;
  };
  const Case cases[] = {
      {"print \"\xE4\xB8\xAD\xE6\x96\x87\"; nope", range(1, 12, 16), range(1, 16, 20), "'nope'"},
      {"print " + longName, range(1, 6, 47), range(1, 6, 48), "'" + std::string(39, 'a') + "...'"},
  };
  for (const bool utf8 : {true, false}) {
    ServerProcess fresh;
    fresh.request("initialize", initializeParams(utf8));
    int number = 0;
    for (const Case& test : cases) {
      // A URI for each case keeps the diagnostics of one document from being taken for another's
      // on the same server.
      const std::string each = "file:///tmp/beyond" + std::to_string(++number) + ".zopl";
      fresh.notify("textDocument/didOpen", {{"textDocument",
                                             {{"uri", each},
                                              {"languageId", "zopl"},
                                              {"version", 1},
                                              {"text", "dim a\n" + test.line}}}});
      const json diagnostics = fresh.diagnostics(each)["diagnostics"];
      ASSERT_EQ(diagnostics.size(), 1u) << test.line;
      EXPECT_EQ(diagnostics[0]["range"], utf8 ? test.utf8 : test.utf16) << test.line;
      EXPECT_TRUE(diagnostics[0]["message"].get<std::string>().starts_with(test.messageStart))
          << diagnostics[0]["message"];
    }
  }
}

TEST_F(OpenScript, HoverSaysWhatALineDoes) {
  open(
      "dim count = 3\n"         // 0
      "dim n = 12abc\n"         // 1
      "dim big = 1e999\n"       // 2
      "x = 5\n"                 // 3
      "print count; n\n"        // 4
      "dim count = count\n"     // 5
      "print COUNT\n"           // 6
      "sleep 250\n"             // 7
      "print \"hi\"; ' note\n"  // 8
      "print\"x\"\n"            // 9
      "print 7\n");             // 10
  server.diagnostics(uri);
  struct Case {
    int line;
    int character;
    std::string contains;
  };
  const std::vector<Case> cases = {
      {0, 1, "dim NAME [= VALUE]"},
      {0, 1, "Declares variables"},
      {1, 9, "`12abc` reads as 12"},
      {2, 11, "`1e999` reads as inf"},
      {3, 0, "This line is ignored: `x` is not a statement word"},
      {4, 7, "- declared on line 1: `count = 3`, starts at 3"},
      {4, 7, "- declared again on line 6: `count = count`, starts at the value of `count`"},
      {4, 7, "Used on 3 lines."},
      {6, 8, "Here it is the one of line 6."},
      {7, 2, "This line waits 250 milliseconds, or until a key is pressed."},
      {8, 8, "Writes `hi` with no line end."},
      {8, 14, "A comment"},
      // With what the checker says of that part of the line, or of a line that does nothing.
      {1, 9, "`zopl --check`: '12abc' reads as 12: the number ends before 'abc'"},
      {10, 6, "`7` is read as the name of a variable, and none is declared so: it reads 0."},
      {9, 2,
       "`zopl --check`: 'print\"x\"' is not a statement ('print' needs a blank after it): the line "
       "is ignored"},
  };
  for (const Case& test : cases) {
    const std::string text = hoverText(test.line, test.character);
    EXPECT_NE(text.find(test.contains), std::string::npos)
        << "line " << test.line << ":" << test.character << " says: " << text;
  }
  EXPECT_EQ(hoverText(11, 0), "") << "an empty line has nothing to say";
  EXPECT_EQ(hoverText(4, 7).find("zopl --check"), std::string::npos)
      << "a use the checker finds nothing in";
}

TEST_F(OpenScript, CompletesWordsInTheLinesCaseAndNamesInScope) {
  open("dim first\nPR\ndim second\nprint \nPrint f\n");
  server.diagnostics(uri);
  // The labels keep the server's order, so the comparisons check the sorting as well as the
  // choice.
  const auto labels = [&](int line, int character) {
    std::vector<std::string> found;
    for (const json& item : result("textDocument/completion", at(line, character)))
      found.push_back(item["label"]);
    return found;
  };
  // All six statement words come back although only PRINT begins with "PR"; what was typed decides
  // their case and does not narrow the list.
  EXPECT_EQ(labels(1, 2),
            (std::vector<std::string>{"END", "CLS", "DIM", "SLEEP", "INPUT", "PRINT"}));
  EXPECT_EQ(labels(0, 0),
            (std::vector<std::string>{"end", "cls", "dim", "sleep", "input", "print"}));
  // After "print": the names declared above the line, and the built-in two.
  EXPECT_EQ(labels(3, 6), (std::vector<std::string>{"first", "second", "rnd", "timer"}));
  // At the end of "dim second" that name is not offered yet: only declarations on lines above
  // count.
  EXPECT_EQ(labels(2, 10), (std::vector<std::string>{"first", "rnd", "timer"}));
}

TEST_F(OpenScript, FindsDeclarationsInForceFirstAndEveryUse) {
  open("dim total\nprint Total\ndim TOTAL = 2\nprint total\n");
  server.diagnostics(uri);
  // Gives the line of each location in the order answered, and checks in passing that each is in
  // the open document.
  const auto lines = [](const json& locations) {
    std::vector<int> found;
    for (const json& location : locations) {
      EXPECT_EQ(location["uri"], uri);
      found.push_back(location["range"]["start"]["line"]);
    }
    return found;
  };
  EXPECT_EQ(lines(result("textDocument/definition", at(1, 7))), (std::vector<int>{0, 2}));
  EXPECT_EQ(lines(result("textDocument/definition", at(3, 7))), (std::vector<int>{2, 0}));
  EXPECT_EQ(lines(result("textDocument/declaration", at(3, 7))), (std::vector<int>{2, 0}));
  EXPECT_EQ(result("textDocument/definition", at(3, 7))[0]["range"], range(2, 4, 9));
  json params = at(1, 6);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(lines(result("textDocument/references", params)), (std::vector<int>{0, 1, 2, 3}));
  params["context"]["includeDeclaration"] = false;
  EXPECT_EQ(lines(result("textDocument/references", params)), (std::vector<int>{1, 3}));
  EXPECT_EQ(result("textDocument/definition", at(1, 2)), json::array()) << "on a statement word";
}

TEST_F(OpenScript, ListsEveryDeclarationAsASymbol) {
  open("dim a = 1 b\nprint a\ndim a = b\n");
  server.diagnostics(uri);
  const json symbols = result("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  ASSERT_EQ(symbols.size(), 3u);
  EXPECT_EQ(symbols[0]["name"], "a");
  // The range takes in the value, "a = 1", and the selection only the name. A name declared twice
  // is listed twice.
  EXPECT_EQ(symbols[0]["range"], range(0, 4, 9));
  EXPECT_EQ(symbols[0]["selectionRange"], range(0, 4, 5));
  EXPECT_EQ(symbols[1]["name"], "b");
  EXPECT_EQ(symbols[2]["range"], range(2, 4, 9));
  // 13 is the protocol's symbol kind for a variable.
  EXPECT_EQ(symbols[2]["kind"], 13);
}

TEST_F(OpenScript, RenamesANameInEveryCaseAndRefusesWhatCannotBeAName) {
  open("dim Speed = 2\nprint speed; \"speed\"\ninput SPEED\n");
  server.diagnostics(uri);
  EXPECT_EQ(result("textDocument/prepareRename", at(2, 7))["range"], range(2, 6, 11));
  json params = at(1, 7);
  params["newName"] = "pace";
  const json edits = result("textDocument/rename", params)["changes"][uri];
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0]["range"], range(0, 4, 9));
  EXPECT_EQ(edits[1]["range"], range(1, 6, 11));
  EXPECT_EQ(edits[2]["range"], range(2, 6, 11));
  for (const json& edit : edits) EXPECT_EQ(edit["newText"], "pace");
  // In turn a statement word, a name that starts with a digit, a built-in name, one with a blank,
  // one with '=' and an empty one. -32803 is the protocol's code for a request that was valid but
  // failed.
  for (const char* refused : {"print", "2fast", "rnd", "a b", "x=1", ""}) {
    params["newName"] = refused;
    EXPECT_EQ(errorCode("textDocument/rename", params), -32803) << refused;
  }
  // Character 14 is the s of the quoted "speed". Null tells the editor that there is nothing to
  // rename here.
  EXPECT_TRUE(result("textDocument/prepareRename", at(1, 14)).is_null()) << "inside a text";
}

TEST_F(OpenScript, MendsTheCommonMistakesWhereTheMendIsCertain) {
  open("dim limit=10 b =5\nprnt \"x\"\nprint \"a\";\"b\";\"c\"\nSLEP 10\npint 1\n");
  const json diagnostics = server.diagnostics(uri)["diagnostics"];
  // Collects the edits offered for one line as "range text" strings. The request passes all the
  // diagnostics and an empty range at the line's start, so the server has to pick those of that
  // line, wherever in it they lie.
  const auto edits = [&](int line) {
    json params = {{"textDocument", {{"uri", uri}}},
                   {"range", range(line, 0, 0)},
                   {"context", {{"diagnostics", diagnostics}}}};
    const json actions = result("textDocument/codeAction", params);
    std::vector<std::string> found;
    for (const json& action : actions) {
      EXPECT_EQ(action["kind"], "quickfix");
      for (const json& edit : action["edit"]["changes"][uri]) {
        found.push_back(edit["range"].dump() + " " + edit["newText"].get<std::string>());
      }
    }
    return found;
  };
  // Only the faulty part is replaced: "limit=10" is characters 4 to 12, and for b just "=5", since
  // the blank before it is already there.
  EXPECT_EQ(edits(0), (std::vector<std::string>{range(0, 4, 12).dump() + " limit = 10",
                                                range(0, 15, 17).dump() + " = 5"}));
  EXPECT_EQ(edits(1), (std::vector<std::string>{range(1, 0, 4).dump() + " print"}));
  // Each edit inserts one blank after a ';' and replaces nothing. The strings end in two blanks:
  // the separator that the lambda adds, then the new text.
  EXPECT_EQ(edits(2), (std::vector<std::string>{range(2, 10, 10).dump() + "  ",
                                                range(2, 14, 14).dump() + "  "}));
  // The mended word follows the case of the misspelt one, so SLEP becomes SLEEP.
  EXPECT_EQ(edits(3), (std::vector<std::string>{range(3, 0, 4).dump() + " SLEEP"}));
  EXPECT_EQ(edits(4), (std::vector<std::string>{range(4, 0, 4).dump() + " print"}));
}

TEST_F(OpenScript, ColoursEveryPartOfALine) {
  open("dim a = 5 ' five\nprint \"a\"; a\n");
  server.diagnostics(uri);
  const json full = result("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
  // line delta, start delta, length, type (keyword, variable, number, string,
  // comment, operator), modifiers (declaration, defaultLibrary).
  const std::vector<int> expected = {0, 0, 3, 0, 0, 0, 4, 1, 1, 1, 0, 2, 1, 5, 0, 0, 2, 1, 2, 0,
                                     0, 2, 6, 4, 0, 1, 0, 5, 0, 0, 0, 6, 4, 3, 0, 0, 5, 1, 1, 0};
  EXPECT_EQ(full["data"].get<std::vector<int>>(), expected);
}

TEST(Protocol, AnswersBadMessagesWithErrorsAndGoesOn) {
  ServerProcess server;
  // -32002 means the server is not initialized. Further down, -32602 is bad params, -32601 an
  // unknown method, -32700 unreadable JSON and -32600 an invalid request.
  EXPECT_EQ(server.request("textDocument/hover", at(0, 0))["error"]["code"], -32002)
      << "before initialize";
  ASSERT_TRUE(server.request("initialize", initializeParams(true)).contains("result"));
  EXPECT_EQ(server.request("initialize", initializeParams(true))["error"]["code"], -32602)
      << "twice";
  EXPECT_EQ(server.request("workspace/nothing", json::object())["error"]["code"], -32601);
  EXPECT_EQ(server.request("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                  {"position", "here"}})["error"]["code"],
            -32602);
  EXPECT_EQ(server.request("textDocument/hover", json::array({1, 2}))["error"]["code"], -32602);
  // A body that is not JSON, then one that is no message: each is answered.
  server.sendRaw("Content-Length: 9\r\n\r\n{\"id\": 1,");
  json answer = server.next();
  EXPECT_EQ(answer["error"]["code"], -32700);
  // The id could not be read from the broken body, so the answer carries null, as JSON-RPC asks.
  EXPECT_TRUE(answer["id"].is_null());
  server.send(json::array({1, 2, 3}));
  EXPECT_EQ(server.next()["error"]["code"], -32600);
  // Headers without a length: logged, skipped, and the next message read.
  server.sendRaw("Content-Type: text/plain\r\n\r\nnot a message");
  answer = server.next();
  EXPECT_EQ(answer["method"], "window/logMessage");
  EXPECT_NE(answer["params"]["message"].get<std::string>().find("without Content-Length"),
            std::string::npos);
  // A notification with bad params is logged, and a change to a document
  // that is not open changes nothing.
  server.notify("textDocument/didOpen", {{"textDocument", 5}});
  // A notification has no id to answer to, so a log message is the only way to report the bad
  // params.
  EXPECT_EQ(server.next()["method"], "window/logMessage");
  EXPECT_EQ(server.request("textDocument/hover", at(0, 0))["result"], nullptr)
      << "no such document";
  // After this the server still runs and answers, but it refuses requests until exit ends it.
  EXPECT_EQ(server.request("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(server.request("textDocument/hover", at(0, 0))["error"]["code"], -32600)
      << "after shutdown";
  server.notify("exit", nullptr);
  EXPECT_EQ(server.waitForExit(), 0);
}

TEST(Protocol, CancelsARequestNotYetAnswered) {
  ServerProcess server;
  ASSERT_TRUE(server.request("initialize", initializeParams(true)).contains("result"));
  server.notify("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", uri}, {"languageId", "zopl"}, {"version", 1}, {"text", "dim a\n"}}}});
  // The request and its cancellation in one write: read together, before any answer.
  const int id = server.nextId();
  // The id is written by hand because request() would wait for the answer before the cancellation
  // could be sent.
  server.sendRaw(
      ServerProcess::framed({{"jsonrpc", "2.0"},
                             {"id", id},
                             {"method", "textDocument/hover"},
                             {"params", at(0, 5)}}) +
      ServerProcess::framed(
          {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", id}}}}));
  // -32800 is the protocol's code for a cancelled request: the request still gets its one answer,
  // as an error.
  EXPECT_EQ(server.responseTo(id)["error"]["code"], -32800);
  // A cancellation of what was answered already changes nothing.
  server.notify("$/cancelRequest", {{"id", id}});
  EXPECT_TRUE(server.request("textDocument/hover", at(0, 5)).contains("result"));
}

TEST(Protocol, ExitsWithZeroOnlyAfterShutdown) {
  struct Case {
    const char* name;
    bool shutdown;
    bool exit;
    int status;
  };
  // The status follows shutdown alone: 0 if it came first, 1 if not, whether the run ends by exit
  // or by the end of the input.
  for (const Case& test : std::vector<Case>{{"shutdown, exit", true, true, 0},
                                            {"exit alone", false, true, 1},
                                            {"shutdown, then the input ends", true, false, 0},
                                            {"the input ends", false, false, 1}}) {
    ServerProcess server;
    ASSERT_TRUE(server.request("initialize", initializeParams(false)).contains("result"));
    if (test.shutdown) server.request("shutdown", nullptr);
    if (test.exit) {
      server.notify("exit", nullptr);
      EXPECT_EQ(server.waitForExit(), test.status) << test.name;
    } else {
      EXPECT_EQ(server.closeAndWait(), test.status) << test.name;
    }
  }
}

TEST_F(OpenScript, KeepsTheDocumentThroughAChangePastItsEnd) {
  open("dim a\n");
  server.diagnostics(uri);
  server.notify("textDocument/didChange",
                changed(2, json::array({edit(range(40, 2, 50), "prnt\n")})));
  const json logged = server.nextWhere(
      [](const json& message) { return message.value("method", "") == "window/logMessage"; });
  EXPECT_NE(logged["params"]["message"].get<std::string>().find("past the end"), std::string::npos);
  // Applied at the end of the text, which is still all there.
  const json published = server.diagnostics(uri);
  ASSERT_EQ(published["diagnostics"].size(), 1u);
  EXPECT_EQ(published["diagnostics"][0]["range"], range(1, 0, 4));
  EXPECT_TRUE(result("textDocument/hover", at(0, 4)).is_object());
}

TEST_F(OpenScript, ChecksATenMegabyteDocument) {
  std::string text = "dim value = 1\n";
  const std::string line = "print value; \" is the value\"\n";
  text.reserve(10 * 1024 * 1024 + 100);
  while (text.size() < 10 * 1024 * 1024) text += line;
  // The first line's 14 bytes are fewer than the 29 of a repeated one, so the division drops them
  // and gives exactly the number of repeated lines. They take indexes 1 to `lines`, which puts the
  // misspelt one at lines + 1.
  const auto lines = static_cast<int>(text.size() / line.size());
  text += "prnt value\n";
  // Checked in well under a second by a release build; a sanitizer's takes longer.
  server.setPatience(60);
  open(text);
  const json diagnostics = server.diagnostics(uri)["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["range"], range(lines + 1, 0, 4));
  EXPECT_NE(hoverText(lines, 1).find("print ITEM"), std::string::npos);
  server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  // Closing publishes an empty list, which makes the editor clear what it showed for the document.
  EXPECT_EQ(server.diagnostics(uri)["diagnostics"], json::array());
}

}  // namespace
}  // namespace zopl::lsp::testing
