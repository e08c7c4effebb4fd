/*
 * Turns result codes into the text that ToolError carries. One table gives each listed code its
 * name and its words, and the public functions look codes up there; a code that is not listed
 * still makes a message, with "result" and "unknown failure" in their place.
 */
#include "host/convert/errors.h"

#include "filter/result_codes.h"

namespace {

struct ResultText {
  int32_t code;
  const char *name;
  const char *words;
};

const ResultText kResults[] = {
    {RESULT_OK, "RESULT_OK", "success"},
    {ERR_FAILURE, "ERR_FAILURE", "failed (no memory for a row)"},
    {ERR_NO_MEMORY, "ERR_NO_MEMORY", "out of memory"},
    {ERR_FILE_SEEK, "ERR_FILE_SEEK", "cannot position the file"},
    {ERR_FILE_WRITE, "ERR_FILE_WRITE", "cannot write the file"},
    {ERR_FILE_READ, "ERR_FILE_READ", "cannot read the file"},
    {ERR_NO_FILE_NAME, "ERR_NO_FILE_NAME", "no file name"},
    {ERR_INVALID_FORMAT, "ERR_INVALID_FORMAT",
     "not an XBM image the filter can read"},
    {ERR_FILE_OPEN, "ERR_FILE_OPEN", "cannot open the file"},
    {ERR_NULL_REQUEST, "ERR_NULL_REQUEST", "no request"},
    {ERR_BITS_PER_PIXEL, "ERR_BITS_PER_PIXEL", "only 1-bit images are saved"},
    {ERR_BAD_BUFFER, "ERR_BAD_BUFFER",
     "the row buffer does not fit the image width"},
    {ERR_BAD_DATA, "ERR_BAD_DATA", "not XBM text"},
};

// Null for a code not in the table, which both callers test for.
const ResultText *find(int32_t code) {
  for (const ResultText &r : kResults)
    if (r.code == code)
      return &r;
  return nullptr;
}

} // namespace

const char *resultName(int32_t code) {
  const ResultText *r = find(code);
  return r != nullptr ? r->name : "result";
}

const char *resultWords(int32_t code) {
  const ResultText *r = find(code);
  return r != nullptr ? r->words : "unknown failure";
}

std::string describeResult(int32_t code, const std::string &detail) {
  std::string text =
      std::string(resultName(code)) + " (" + std::to_string(code) + "): ";
  // A detail replaces the table's words instead of following them: "ERR_BAD_DATA (-37): the BMP
  // file ends early".
  text += detail.empty() ? resultWords(code) : detail;
  return text;
}
