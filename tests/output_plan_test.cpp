/*
 * Tests how output names are completed and planned. completeOutputName adds the given extension
 * unless the last path component already ends in a dot and three characters; completeWorkbookName
 * adds ".xlsx" unless the name already ends in it, in any letter case; makeOutputPlan completes
 * only the names of the outputs that were asked for. Each naming case is completed twice to show
 * that a completed name stays as it is.
 */
#include "export/output_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "report.xlsx" has four characters after its dot, so it gets ".csv"; in "abc.d/e" the dot lies in
// a folder name, so "e" is completed.
TEST(CompleteOutputNameTest, AppendsUnlessTheLastComponentHasAThreeCharacterExtension) {
  const struct {
    const char* name;
    const char* extension;
    const char* completed;
  } cases[] = {
      {"export", ".csv", "export.csv"},
      {"export.txt", ".csv", "export.txt"},
      {"export.csv", ".csv", "export.csv"},
      {"export.qif", ".csv", "export.qif"},
      {"report.xlsx", ".csv", "report.xlsx.csv"},
      {"a.b", ".csv", "a.b.csv"},
      {"a.", ".csv", "a..csv"},
      {"", ".csv", ".csv"},
      {"abc.d/e", ".csv", "abc.d/e.csv"},
      {"my.dir/out", ".qif", "my.dir/out.qif"},
      {"my.dir/out.dat", ".qif", "my.dir/out.dat"},
      {"x/abc.d/e", ".csv", "x/abc.d/e.csv"},
      {"../out", ".qif", "../out.qif"},
      {"data.2003/report", ".qif", "data.2003/report.qif"},
#ifdef _WIN32
      {"C:\\my.dir\\out", ".csv", "C:\\my.dir\\out.csv"},
      {"C:\\dir\\out.txt", ".csv", "C:\\dir\\out.txt"},
#endif
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    completeOutputName(name, c.extension);
    EXPECT_EQ(name, c.completed) << c.name;
    completeOutputName(name, c.extension);
    EXPECT_EQ(name, c.completed) << c.name << " completed twice";
  }
}

// The ending is compared without regard to case, so "Book.XLSX" is kept, while "book.xls" becomes
// "book.xls.xlsx".
TEST(CompleteWorkbookNameTest, AppendsUnlessTheNameEndsInXlsx) {
  const struct {
    const char* name;
    const char* completed;
  } cases[] = {
      {"book", "book.xlsx"},
      {"book.xlsx", "book.xlsx"},
      {"Book.XLSX", "Book.XLSX"},
      {"book.xls", "book.xls.xlsx"},
      {"export.csv", "export.csv.xlsx"},
      {"report.2004", "report.2004.xlsx"},
      {"dir.xlsx/b", "dir.xlsx/b.xlsx"},
      {"", ".xlsx"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    completeWorkbookName(name);
    EXPECT_EQ(name, c.completed) << c.name;
    completeWorkbookName(name);
    EXPECT_EQ(name, c.completed) << c.name << " completed twice";
  }
  // Even without a CSV or QIF file, a requested workbook keeps the CSV lines off standard output.
  const OutputPlan workbookOnly = makeOutputPlan(false, "", false, "", true, "book");
  EXPECT_EQ(workbookOnly.xlsxFileName, "book.xlsx");
  EXPECT_FALSE(workbookOnly.csvToStandardOutput()) << "a workbook is an output file too";
}

TEST(MakeOutputPlanTest, CompletesOnlyTheRequestedNames) {
  const OutputPlan both = makeOutputPlan(true, "out", true, "out");
  EXPECT_EQ(both.csvFileName, "out.csv");
  EXPECT_EQ(both.qifFileName, "out.qif");
  EXPECT_FALSE(both.csvToStandardOutput());

  // The CSV name is dropped because that output is not requested, but the empty QIF name is still
  // completed to ".qif".
  const OutputPlan qifOnly = makeOutputPlan(false, "ignored", true, "");
  EXPECT_FALSE(qifOnly.writeCsvFile);
  EXPECT_EQ(qifOnly.csvFileName, "");
  EXPECT_EQ(qifOnly.qifFileName, ".qif");
  EXPECT_FALSE(qifOnly.csvToStandardOutput()) << "only the QIF file is written";

  // With no file requested, the QIF name "x" is dropped and the CSV lines go to standard output.
  const OutputPlan console = makeOutputPlan(false, "", false, "x");
  EXPECT_EQ(console.qifFileName, "");
  EXPECT_TRUE(console.csvToStandardOutput());
}

}  // namespace
