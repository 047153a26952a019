/* A host in C: runs a script on an emulated screen with a loop of its own,
 * answering its entry and moving its own clock through its sleep, then
 * checks a script and tries a file that is not there. */
#include <stdio.h>
#include <string.h>
#include <zopl/zopl_c.h>

/* The second dim gives area the value typed for side, so an answer of 12 puts 12 in both. */
static const char script[] =
    "dim side area\n"
    "input \"Side\"; side\n"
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
  zopl_context_set_clock(context, hostClock, &now);
  run = zopl_run_new_text(context, script, strlen(script), "square.zopl", &error);
  if (run == NULL) return 1;
  for (state = zopl_run_advance(run); state != ZOPL_FINISHED; state = zopl_run_advance(run)) {
    int64_t wake = 0;
    /* The answer is typed between two advances, because no other thread could supply it; the 3
       counts the line feed that ends the entry. */
    if (state == ZOPL_WAITING_FOR_ENTRY) {
      printf("line %d asks; typing 12\n", zopl_run_line_number(run));
      zopl_context_type_text(context, "12\n", 3);
    } else if (zopl_run_wake_time(run, &wake)) {
      printf("line %d sleeps until %lld ms\n", zopl_run_line_number(run), (long long)wake);
      /* Jumping the clock to the wake time lets the next advance go past the sleep without real
         waiting; with now left at 0, the loop would keep finding the script asleep. */
      now = wake;
    }
  }
  for (i = 0; i < (size_t)zopl_context_height(context); ++i) {
    zopl_context_row(context, (int)i, row, sizeof row);
    printf("|%s\n", row);
  }
  if (zopl_run_variable(run, "SIDE", &side)) printf("side = %g\n", side);
  /* Reuses row for each name, so a name must be printed before the next pass overwrites it. */
  for (i = 0; i < zopl_run_variable_count(run); ++i) {
    double value = 0;
    zopl_run_variable_at(run, i, row, sizeof row, &value);
    printf("variable %s = %g\n", row, value);
  }
  zopl_run_free(run);

  findings = zopl_check_text("dim a\nprin a\n", 12);
  for (i = 0; i < zopl_findings_count(findings); ++i) {
    printf("check %lld: %s\n", zopl_finding_line(findings, i), zopl_finding_message(findings, i));
  }
  zopl_findings_free(findings);

  if (zopl_run_new_file(context, "/nonexistent/none.zopl", &error) == NULL) {
    printf("error %d: %s\n", error.code, error.message);
  }
  zopl_context_free(context);
  return 0;
}
