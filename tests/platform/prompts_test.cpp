/*
 * Tests the scripted prompt layer: answers queued with QueueAnswer are used in order by message,
 * file and colour prompts. Each message and open-file prompt is recorded in Asked as tab-separated
 * kind, title and text. Once the queue is empty, each prompt kind returns its cancelling answer
 * instead of waiting.
 */
#include "platform/prompts.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/defs.h>

#include "support/wx_test_env.h"

TEST(Prompts, ScriptedAnswersAreTakenInOrderAndRecorded) {
  EnsureWx();
  prompts::Reset();
  prompts::QueueAnswer("yes");
  prompts::QueueAnswer("/books/one");
  EXPECT_EQ(prompts::ShowMessage(nullptr, "Really?", "KEL", wxYES_NO), wxYES);
  EXPECT_EQ(prompts::ChooseOpenFile(nullptr, "Open", "/books/", "ncc.html", ""), "/books/one");
  ASSERT_EQ(prompts::Asked().size(), 2u);
  EXPECT_EQ(prompts::Asked()[0], "message\tKEL\tReally?");
  // The folder "/books/" and the file "ncc.html" are joined in the record, while the answer
  // "/books/one" is returned as it was queued.
  EXPECT_EQ(prompts::Asked()[1], "open\tOpen\t/books/ncc.html");
}

TEST(Prompts, AnEmptyScriptCancelsInsteadOfBlocking) {
  EnsureWx();
  prompts::Reset();
  // The answer parses as hex channels: red 0x10, green 0x20, blue 0x30.
  prompts::QueueAnswer("#102030");
  wxColour c(0, 0, 0);
  EXPECT_TRUE(prompts::ChooseColour(nullptr, c));
  EXPECT_EQ(c, wxColour(0x10, 0x20, 0x30));
  // The queue is empty now: each kind falls back to its cancelling answer.
  EXPECT_EQ(prompts::ShowMessage(nullptr, "x", "c", wxYES_NO), wxNO);
  // With wxCANCEL in the style, the fallback is wxCANCEL rather than wxNO.
  EXPECT_EQ(prompts::ShowMessage(nullptr, "x", "c", wxYES_NO | wxCANCEL), wxCANCEL);
  EXPECT_EQ(prompts::ShowMessage(nullptr, "x", "c", wxOK), wxOK);
  EXPECT_EQ(prompts::ChooseFolder(nullptr, "f", "/"), "");
  EXPECT_FALSE(prompts::ChooseColour(nullptr, c));
  prompts::Reset();
}
