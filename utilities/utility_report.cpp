#include "utilities/utility_report.h"

#include "utilities/utilities.h"

namespace tc {

void OnFile(const std::string& file, const std::function<void()>& op) {
  try {
    op();
  } catch (const PlatformFailure& f) {
    const std::string detail = f.what();
    if (detail.rfind(file + ":", 0) == 0) throw;
    throw PlatformFailure(f.code(), file + ": " + detail);
  }
}

int ReportFailure(LineConsole& con, const std::string& mode, const PlatformFailure& failure) {
  con.Report("tumblecrest " + mode + ": " + failure.what() + " (error " +
             std::to_string(failure.code()) + ")");
  return kUtilityFailed;
}

int ReportInputEnded(LineConsole& con, const std::string& mode, const std::string& untouched) {
  con.Write("\n");  // the question that found no answer still holds the line
  con.Report("tumblecrest " + mode + ": the input ended before the last answer; " + untouched);
  return kUtilityInputEnded;
}

}  // namespace tc
