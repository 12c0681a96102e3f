/*
 * Checks how the lines of BV9.SET become function key slots and rules chosen by file mask. The
 * usual path writes the file onto the temporary drive, reads the directory and loads the table, in
 * that order, then asks for a label by slot number or a rule by name and verb. A rule lookup also
 * depends on the current directory, so one test changes it after loading and asks again.
 */
#include "exec/fkey_table.h"

#include "exec/exec_fixture.h"

namespace exec {
namespace {

struct FKeys : ExecFixture {
  void Load(const std::string& text) {
    t.tree.File("BV9.SET", text);
    Read();
    LoadFKeyTable(p);
  }
};

TEST_F(FKeys, KeyDefinitionsTakeTheNextLineAsTheirLabel) {
  Load("ALT-F3 = COPY {Marked} A:\nCopy to A:\nalt-f4=lower\nLower\nSHFT-F10 = ten\nTen\n"
       "CTRL-F11 = none\nCTRL-F2 = two\n");
  // Alt-F1 to F10 take slots 1-10, Ctrl 11-20 and Shift 21-30, and a key's label lies 30 further
  // on: Shift-F10 is 20 + 10 = 30, its label 60.
  EXPECT_EQ(FKeyLabel(p, 3), "COPY {Marked} A:");
  EXPECT_EQ(FKeyLabel(p, 33), "Copy to A:");
  EXPECT_EQ(FKeyLabel(p, 4), "lower");
  EXPECT_EQ(FKeyLabel(p, 30), "ten");
  EXPECT_EQ(FKeyLabel(p, 60), "Ten");
  // Ctrl-F11 defines nothing and its next line is read as a line of its own.
  EXPECT_EQ(FKeyLabel(p, 12), "two");
  EXPECT_EQ(FKeyLabel(p, 42), "") << "a definition on the last line has an empty label";
}

TEST_F(FKeys, RulesOfTheFileComeAfterTheBuiltInRunRulesAndBeforeEditAndView) {
  t.settings.View.set("less");
  t.settings.Editor.set("vi");
  Load("VIEW *.TXT,*.DOC = LIST {File}\nRUN *.EXE = never\nrun *.txt = lower\n"
       ";RUN *.COM = comment\nVIEW C:\\DOCS\\*.PAS = docs {File}\n");
  // The text after the equals sign keeps its leading space; a program from the settings comes back
  // in the same form, with {File} added.
  EXPECT_EQ(FindRule(p, "A.DOC", "VIEW"), " LIST {File}");
  EXPECT_EQ(FindRule(p, "A.PAS", "VIEW"), " less {File}");
  EXPECT_EQ(FindRule(p, "A.PAS", "EDIT"), " vi {File}");
  EXPECT_EQ(FindRule(p, "A.EXE", "RUN"), "{File Wait}");
  EXPECT_EQ(FindRule(p, "A.COM", "RUN"), "{File Wait}");
  EXPECT_EQ(FindRule(p, "A.TXT", "RUN"), "") << "a verb in lower case makes no rule";
  t.tree.Dir("old/docs");
  Read("C:\\OLD\\DOCS");
  EXPECT_EQ(FindRule(p, "A.PAS", "VIEW"), " docs {File}") << "the directory occurs in the path";
  t.tree.Dir("docsold");
  Read("C:\\DOCSOLD");
  EXPECT_EQ(FindRule(p, "A.PAS", "VIEW"), " docs {File}");
  t.tree.Dir("other");
  Read("C:\\OTHER");
  EXPECT_EQ(FindRule(p, "A.PAS", "VIEW"), " less {File}");
}

TEST_F(FKeys, AFullPoolRefusesFurtherTextsAndKeepsTheStoredOnes) {
  std::string text;
  // Each text takes 61 bytes with its leading space, 7320 for all 120; the count below shows that
  // fewer than 90 found room.
  for (int i = 0; i < 120; ++i) text += "RUN *.X" + std::to_string(i) + " = " + std::string(60, 'r') + "\n";
  Load(text);
  const FKeyTable& table = p.state.exec.fkeys;
  EXPECT_LE(table.poolUsed, kPoolBytes);
  EXPECT_EQ(FindRule(p, "A.X0", "RUN"), " " + std::string(60, 'r'));
  int rules = 0;
  for (int slot = kFirstRuleSlot; slot <= kSlotCount && table.used[slot]; ++slot) ++rules;
  EXPECT_LT(rules, 90);
}

TEST_F(FKeys, SetupKeywordsInTheFileHoldForThisRun) {
  t.settings.Explode = 0;
  Load("EXPLODE ON\nALT-F1 = x\nEXPLODE OFF\n");
  EXPECT_EQ(t.settings.Explode, 1) << "the label line is no keyword line";
  EXPECT_EQ(FKeyLabel(p, 31), "EXPLODE OFF");
}

TEST_F(FKeys, NoFileMeansOnlyTheBuiltInRules) {
  Read();
  LoadFKeyTable(p);
  EXPECT_EQ(FKeyLabel(p, 1), "");
  EXPECT_EQ(FindRule(p, "X.BAT", "RUN"), "{File}");
  EXPECT_FALSE(p.state.dos.Failed);
}

TEST_F(FKeys, TheFileIsFoundOnPath) {
  t.tree.File("etc/bv9.set", "ALT-F1 = found\nFound\n");
  Read();
  std::string host = t.tree.Path("etc");
  // A fresh program on the same drive with this PATH.
  testing_support::TestProgram fresh({{{"BV9_DRIVE_C", t.tree.root()}, {"PATH", host}},
                                      t.tree.root()});
  fresh.settings = t.settings;
  Program& other = fresh.p;
  // The root of the drive holds no BV9.SET, so only the search along PATH can find the one in etc.
  paths::NoteCurrentDir(other);
  LoadFKeyTable(other);
  EXPECT_EQ(FKeyLabel(other, 1), "found");
}

TEST_F(FKeys, RuleMasksMatchHostNamesToo) {
  Load("VIEW *.md = mdless {File}\nEDIT *.desktop,Makefile = vi {File}\n");
  EXPECT_EQ(FindRule(p, "README~1.MD", "README.markdown.md", "VIEW"), " mdless {File}");
  // Only the host name can match here: the short name ends in .DES, while the mask asks for
  // .desktop.
  EXPECT_EQ(FindRule(p, "LIBREO~1.DES", "libreoffice-calc.desktop", "EDIT"), " vi {File}");
  EXPECT_EQ(FindRule(p, "MAKEFILE", "Makefile", "EDIT"), " vi {File}");
  EXPECT_NE(FindRule(p, "NOTES~1.TXT", "notes.md.txt", "VIEW"), " mdless {File}");
}

}  // namespace
}  // namespace exec
