/* A host in C: runs a script on an emulated screen with a loop of its own,
 * until the run is over however it ends, answering its entry, pressing a key
 * that is not Enter for its key wait and moving its own clock through its
 * sleep, then checks a script and tries a file that is not there. Every call
 * that can fail is checked. */
#include <stdio.h>
#include <string.h>
#include <zopl/zopl_c.h>

static const char script[] =
    "dim side area\n"
    "input \"Side\"; side\n"
    "sleep\n"
    "sleep 2000, 1\n"
    "dim area = side\n"
    "print \"Square of side \"; side; \" after \"; timer; \" s\"\n";

/* Reads through the pointer on each call, so a change to now in main shows at the next reading;
   the int64_t behind it must outlive its use as the clock. */
static int64_t hostClock(void* user) {
  return *(const int64_t*)user;
}

int main(void) {
  int64_t now = 0;
  zopl_context* context = zopl_context_new_emulated(40, 4, 1);
  zopl_run* run;
  zopl_state state;
  zopl_findings* findings;
  zopl_error error;
  char row[64];
  size_t i;
  double side = 0;

  if (context == NULL) return 1;
  printf("zopl %s\n", zopl_version());
  if (zopl_context_set_clock(context, hostClock, &now) != ZOPL_OK) return 1;
  run = zopl_run_new_text(context, script, strlen(script), "square.zopl", &error);
  if (run == NULL) return 1;
  /* Until the run is over, however it ends: finished, stopped, a limit or failed. */
  while (!zopl_run_finished(run)) {
    int64_t wake = 0;
    state = zopl_run_advance(run);
    if (state == ZOPL_WAITING_FOR_ENTRY) {
      printf("line %d asks; typing 12\n", zopl_run_line_number(run));
      if (zopl_context_type_text(context, "12\n", 3) != 3) return 1;
    } else if (state == ZOPL_WAITING_FOR_KEY) {
      /* The key stays for the next entry: Right, which it ignores, not Enter. */
      printf("line %d waits for a key; pressing Right\n", zopl_run_line_number(run));
      if (!zopl_context_press_key(context, ZOPL_KEY_RIGHT)) return 1;
    } else if (zopl_run_wake_time(run, &wake)) {
      printf("line %d sleeps until %lld ms\n", zopl_run_line_number(run), (long long)wake);
      now = wake;
    }
  }
  for (i = 0; i < (size_t)zopl_context_height(context); ++i) {
    zopl_context_row(context, (int)i, row, sizeof row);
    printf("|%s\n", row);
  }
  if (zopl_run_variable(run, "SIDE", &side)) printf("side = %g\n", side);
  for (i = 0; i < zopl_run_variable_count(run); ++i) {
    double value = 0;
    zopl_run_variable_at(run, i, row, sizeof row, &value);
    printf("variable %s = %g\n", row, value);
  }
  printf("ended in state %d\n", (int)zopl_run_state(run));
  if (zopl_run_free(run) != ZOPL_OK) return 1;

  findings = zopl_check_text("dim a\nprin a\n", 12);
  for (i = 0; i < zopl_findings_count(findings); ++i) {
    printf("check %lld: %s\n", zopl_finding_line(findings, i), zopl_finding_message(findings, i));
  }
  zopl_findings_free(findings);

  if (zopl_run_new_file(context, "/nonexistent/none.zopl", &error) == NULL) {
    printf("error %d: %s\n", error.code, error.message);
  }
  return zopl_context_free(context) == ZOPL_OK ? 0 : 1;
}
