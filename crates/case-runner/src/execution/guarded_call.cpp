/*
 * Runs a function and turns any exception other than thread cancellation into a stopped result
 * with a message, writing a report first unless the exception was a case failure.
 */
#include "execution/guarded_call.hpp"

#include <cxxabi.h>

#include <exception>

#include "case_runner/assert.hpp"

namespace case_runner::detail {
namespace {

GuardedResult stopped_by(std::string message, const FailureSite& site) {
  report_failure_of_current_thread(message, site);
  return {true, std::move(message)};
}

}  // namespace

GuardedResult call_guarded(const std::function<void()>& fn, const FailureSite& fallback_site) {
  try {
    fn();
    return {};
  } catch (const CaseFailure& failure) {
    // A case failure has already written its own report, so only its message is kept.
    return {true, failure.message};
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must be allowed to finish unwinding
  } catch (const std::exception& e) {
    return stopped_by(std::string("uncaught exception: ") + e.what(), fallback_site);
  } catch (...) {
    return stopped_by("uncaught exception of unknown type", fallback_site);
  }
}

}  // namespace case_runner::detail
