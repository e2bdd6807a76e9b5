/*
 * Walks a vector of rows with a cursor that runs from 0 to the row count, where the count itself
 * means Eof. First and Next log the move, set the cursor and then call AfterScroll, so a handler
 * already reads the new row through Value or Current.
 */
#pragma once
// A small in-memory dataset behind the report's adapter interface, with a
// scroll handler like a real dataset's AfterScroll.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Xml.h"

namespace zentest {

class MemDataSet : public report::TfrxDataSet {
 public:
  using Row = std::map<std::string, rtl::Variant>;
  MemDataSet(std::string userName, std::vector<std::string> fields, std::vector<Row> rows = {})
      : fields_(std::move(fields)), rows_(std::move(rows)) {
    UserName = std::move(userName);
  }
  std::function<void()> AfterScroll;
  std::vector<std::string> Moves;  // "First" and "Next", in order

  // Rewinds without logging a move or calling the handler.
  void SetRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    pos_ = 0;
  }
  void First() override {
    pos_ = 0;
    Moves.push_back("First");
    if (AfterScroll && !rows_.empty()) AfterScroll();
  }
  void Next() override {
    Moves.push_back("Next");
    // At the end the cursor stays put but the move is still logged. With two rows, the second Next
    // reaches Eof and calls no handler.
    if (pos_ < rows_.size()) ++pos_;
    if (AfterScroll && pos_ < rows_.size()) AfterScroll();
  }
  bool Eof() const override { return pos_ >= rows_.size(); }
  bool IsEmpty() const override { return rows_.empty(); }
  bool HasField(const std::string& f) const override {
    for (auto& n : fields_)
      if (n == f) return true;
    return false;
  }
  rtl::Variant Value(const std::string& f) const override {
    // An unknown field throws even past the end; a known one reads as null there, or when the row
    // lacks it.
    if (!HasField(f)) throw report::EReportError("no field " + f);
    if (pos_ >= rows_.size()) return rtl::Variant::Null();
    auto it = rows_[pos_].find(f);
    return it == rows_[pos_].end() ? rtl::Variant::Null() : it->second;
  }
  std::string BlobValue(const std::string& f) const override {
    rtl::Variant v = Value(f);
    return v.IsNull() ? std::string() : v.AsString();
  }
  // Throws std::out_of_range at Eof, where Value gives null.
  const Row& Current() const { return rows_.at(pos_); }

 private:
  std::vector<std::string> fields_;
  std::vector<Row> rows_;
  size_t pos_ = 0;
};

}  // namespace zentest
