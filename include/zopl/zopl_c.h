/* zopl for C and for every language that calls C (Python's ctypes, Rust, Go,
 * C#): opaque handles for contexts and runs, plain functions, no exception.
 *
 * The same library and the same behaviour as <zopl/zopl.h>: a context holds
 * a run's console, keyboard, files, random numbers and clock; a run steps a
 * script, blocking (zopl_run_step) or handing every wait back to the host
 * (zopl_run_advance). Every function accepts NULL for a handle and then does
 * nothing, giving ZOPL_NO_HANDLE, 0, NULL or an empty text as it says; a
 * NULL run (what a failed zopl_run_new_* gives) reads as ZOPL_FAILED. Every
 * call that can fail returns a zopl_status or a count. Texts
 * are bytes with a length (size_t), never required to end in a zero byte;
 * texts the library hands back are copied into the caller's buffer,
 * snprintf-style: the full length is returned, at most size - 1 bytes and a
 * zero byte are written.
 *
 * Threads: as in zopl.h. One run is stepped by one thread at a time;
 * zopl_run_stop, zopl_context_type_text, zopl_context_press_key, the
 * screen's reads and the run's queries (state, finished, line number, error
 * code, wake time, variables) may be called from any thread. Runs of one
 * context are stepped one after the other: a second thread's step waits for
 * the first to return, and so do the other zopl_context_* calls that use
 * the console (set_input, set_clock, now, set_code_page); the line hook and
 * the limits set from another thread take effect between two steps.
 *
 * Misuse: a handle used after it was freed, freed twice, or freed while
 * another thread is inside a call on it is the host's error, as for free():
 * nothing guards it. Everything else gets an answer: a NULL handle as said
 * above; a call from inside a step of the run (its line hook, its console's
 * callbacks, its clock) that would step or free it is refused (ZOPL_REFUSED,
 * ZOPL_IN_OWN_STEP), while every other call answers at once; a run whose
 * context was freed is a finished run with no variables (ZOPL_GONE for its
 * status calls); a value outside an enum is taken as said at each call. */
#ifndef ZOPL_ZOPL_C_H
#define ZOPL_ZOPL_C_H

#include <stddef.h>
#include <stdint.h>

#include "zopl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zopl_context zopl_context;
typedef struct zopl_run zopl_run;
typedef struct zopl_findings zopl_findings;

/* What a run is doing once a step has returned. */
typedef enum zopl_state {
  ZOPL_RAN_LINE = 0, /* a line ran (or a wait or entry of one ended): step again */
  ZOPL_WAITING_FOR_KEY =
      1, /* a "sleep" waits for a key; zopl_run_wake_time when a time ends it too */
  ZOPL_WAITING_FOR_ENTRY = 2, /* an "input" entry is being typed; Enter ends it */
  ZOPL_SLEEPING = 3,          /* a "sleep" waits until zopl_run_wake_time; keys do not end it */
  ZOPL_FINISHED = 4,          /* "end" ran, or the lines ran out */
  ZOPL_STOPPED = 5,           /* zopl_run_stop ended it */
  ZOPL_FAILED = 6,            /* the library ran out of memory: the run is over */
  ZOPL_VARIABLE_LIMIT = 7,    /* past zopl_run_set_limits' count of variables: the run is over */
  ZOPL_TEXT_LIMIT = 8,        /* past zopl_run_set_limits' bytes of text: the run is over */
  ZOPL_BUSY = 9,     /* zopl_run_advance did its share of work and has more to do at once (keys
                       typed ahead of an entry): call it again */
  ZOPL_REFUSED = 10, /* not a state: the step was called from inside a step of the same run (its
                       line hook, console callbacks or clock) and did nothing */
  ZOPL_WAITING_FOR_TURN = 11 /* another run of the context is in an entry or a key wait on the
                                one screen: this one did nothing and steps once that is over */
} zopl_state;

/* What a call that can fail did. */
typedef enum zopl_status {
  ZOPL_OK = 0,
  ZOPL_NO_HANDLE = 1,        /* a NULL handle (or name): nothing done */
  ZOPL_IN_OWN_STEP = 2,      /* called from inside a step of that run (of a run of that context,
                                for zopl_context_free) on its thread: refused, nothing done */
  ZOPL_NO_MEMORY = 3,        /* out of memory: nothing done */
  ZOPL_NOT_THIS_CONSOLE = 4, /* the call is for another kind of console: nothing done */
  ZOPL_GONE = 5              /* the run's context has been freed: nothing done */
} zopl_status;

/* The enums a host passes in are int-sized everywhere; in C++ they are fixed
 * to int, so that a value outside them is an answer of its own, not undefined. */
#ifdef __cplusplus
#define ZOPL_ENUM_OF_INT : int
#else
#define ZOPL_ENUM_OF_INT
#endif

/* The keys a host can press besides characters. */
typedef enum zopl_key ZOPL_ENUM_OF_INT {
  ZOPL_KEY_ENTER = 0,
  ZOPL_KEY_ESCAPE = 1,
  ZOPL_KEY_BACKSPACE = 2,
  ZOPL_KEY_TAB = 3,
  ZOPL_KEY_LEFT = 4,
  ZOPL_KEY_RIGHT = 5,
  ZOPL_KEY_UP = 6,
  ZOPL_KEY_DOWN = 7,
  ZOPL_KEY_HOME = 8,
  ZOPL_KEY_END = 9,
  ZOPL_KEY_DELETE = 10
} zopl_key;

/* How a console shows the bytes printed: each byte a character of code page
 * 437, or UTF-8 (a byte outside a valid sequence shows as its 437 glyph). */
typedef enum zopl_code_page ZOPL_ENUM_OF_INT {
  ZOPL_CODE_PAGE_437 = 0,
  ZOPL_CODE_PAGE_UTF8 = 1
} zopl_code_page;

/* Why a file could not be read: the system's error number (errno) and the
 * whole message, as "cannot open 'name': No such file or directory". */
typedef struct zopl_error {
  int code;
  char message[512];
} zopl_error;

/* A console of the host's own, as callbacks. write gets the script's output
 * as the plain bytes a file would get (line ends "\r\n"); read fills up to
 * size bytes of the input "input" reads numbers from and gives their count,
 * 0 at its end; flush is called before every wait and entry. Any of them may
 * be NULL (output dropped, no input, nothing to flush). */
typedef struct zopl_host_console {
  void* user;
  void (*write)(void* user, const char* bytes, size_t size);
  size_t (*read)(void* user, char* buffer, size_t size);
  void (*flush)(void* user);
} zopl_host_console;

/* A host console that draws a screen of its own: the callbacks above, and
 * clear, called for each "cls" (NULL: nothing), and write_checked, used
 * instead of write when given: 0 when the bytes went out, or the system's
 * error number, which ends the output as a failed write of the process's
 * console does (later output is dropped; zopl_context_output_error tells it). */
typedef struct zopl_host_screen {
  zopl_host_console console;
  void (*clear)(void* user);
  int (*write_checked)(void* user, const char* bytes, size_t size);
} zopl_host_screen;

/* "MAJOR.MINOR.PATCH". */
ZOPL_API const char* zopl_version(void);

/* A context with an emulated console of width x height cells (each side 2
 * to 1000: one outside is taken as the nearest of those). keys_input 0: "input" reads numbers from
 * zopl_context_set_input, waits pass at once; non-zero: key presses for the line editor, waits
 * follow the clock. NULL when out of memory. */
ZOPL_API zopl_context* zopl_context_new_emulated(int width, int height, int keys_input);
/* A context on the host's own console (copied; NULL: output dropped, no input). */
ZOPL_API zopl_context* zopl_context_new_host(const zopl_host_console* console);
/* The same with a screen of the host's own (copied; NULL as for zopl_context_new_host). */
ZOPL_API zopl_context* zopl_context_new_host_screen(const zopl_host_screen* screen);
/* The system's error number of the first write of the output that failed; 0
 * while all went out (and for NULL). */
ZOPL_API int zopl_context_output_error(zopl_context* context);
/* Frees the context. Runs made in it that are still alive become finished
 * runs with no variables (ZOPL_GONE); each must still be freed with
 * zopl_run_free. Refused (ZOPL_IN_OWN_STEP) from inside a step of one of its
 * runs. While another thread steps one of its runs it is the host's error. */
ZOPL_API zopl_status zopl_context_free(zopl_context* context);

/* The host's clock in milliseconds for the waits and "timer"; NULL: the
 * console's own again. It is called on the stepping thread; a step of the
 * run from it gives ZOPL_REFUSED. A wake time past INT64_MAX stops there. */
ZOPL_API zopl_status zopl_context_set_clock(zopl_context* context,
                                            int64_t (*milliseconds)(void* user), void* user);
/* The time on the clock the waits follow. */
ZOPL_API int64_t zopl_context_now(zopl_context* context);

/* Text input: the bytes "input" reads its numbers from (ZOPL_NOT_THIS_CONSOLE
 * on a context with key input or a host's console); NULL bytes are none. */
ZOPL_API zopl_status zopl_context_set_input(zopl_context* context, const char* bytes, size_t size);
/* Key input: each byte pressed as a key ('\n' presses Enter), queued at a
 * byte a key; on a UTF-8 console a character of several bytes is one key.
 * How many bytes were taken (all, but none on a context without key input,
 * none for NULL bytes and none past zopl_context_limit_queued_keys, each
 * character whole). press_key: 1 when taken, 0 for a key that is none of
 * zopl_key's (or not taken for the same reasons). From any thread, and from
 * the line hook. */
ZOPL_API size_t zopl_context_type_text(zopl_context* context, const char* bytes, size_t size);
ZOPL_API int zopl_context_press_key(zopl_context* context, zopl_key key);
/* The most keys the queue holds before a run takes them; 0: no bound. Keys
 * already queued past a new, lower bound stay queued. */
ZOPL_API zopl_status zopl_context_limit_queued_keys(zopl_context* context, size_t most);

/* The emulated screen: its visible rows and columns (0 for a host console),
 * one row's text without its trailing blanks, one cell's byte (code page
 * 437) and attribute (16 colours: bits 0-3 foreground, 4-7 background), and
 * the cursor. A row or cell outside the screen (a negative one too) reads
 * as blank, and so does every one of a host's console. row copies as
 * snprintf does: with a NULL buffer or a size of 0 nothing is written and
 * the length is returned. From any thread while a step runs. */
ZOPL_API int zopl_context_width(zopl_context* context);
ZOPL_API int zopl_context_height(zopl_context* context);
ZOPL_API size_t zopl_context_row(zopl_context* context, int row, char* buffer, size_t size);
ZOPL_API unsigned char zopl_context_cell_character(zopl_context* context, int row, int column);
ZOPL_API unsigned char zopl_context_cell_attribute(zopl_context* context, int row, int column);
/* The character a cell shows, as a Unicode code point: the 437 glyph of its
 * byte, or what a UTF-8 console placed there. A character two columns wide
 * gives its code point in both of its cells. */
ZOPL_API uint32_t zopl_context_cell_code_point(zopl_context* context, int row, int column);
/* The console's code page from now on (437 for a new context); any other
 * value is taken as 437. ZOPL_OK, or ZOPL_NO_HANDLE for NULL. */
ZOPL_API zopl_status zopl_context_set_code_page(zopl_context* context, zopl_code_page code_page);
ZOPL_API int zopl_context_cursor_row(zopl_context* context);
ZOPL_API int zopl_context_cursor_column(zopl_context* context);

/* A run of a script from bytes in memory (copied), read exactly as a file of
 * those bytes (NULL bytes: an empty script); name (or NULL) is what the line
 * hook is told. NULL for a NULL context (error EINVAL) and when out of
 * memory (ENOMEM); error may be NULL. From a line hook it makes the run at
 * once. */
ZOPL_API zopl_run* zopl_run_new_text(zopl_context* context, const char* bytes, size_t size,
                                     const char* name, zopl_error* error);
/* A run of a script file, named byte for byte. NULL when it cannot be read:
 * error (when given) says why. A FIFO, a device or a directory is refused
 * before anything could block. A NULL context or file name gives NULL and
 * EINVAL. */
ZOPL_API zopl_run* zopl_run_new_file(zopl_context* context, const char* file_name,
                                     zopl_error* error);
/* Refused (ZOPL_IN_OWN_STEP) from inside a step of the run; a run whose
 * context was freed is freed as any other. */
ZOPL_API zopl_status zopl_run_free(zopl_run* run);

/* Runs the next line, a wait or an entry in it included; the state after it.
 * A NULL run (one that could not be made) gives ZOPL_FAILED; a call from
 * inside a step of the same run gives ZOPL_REFUSED and does nothing; a run
 * whose context was freed gives ZOPL_FINISHED; one that has ended gives its
 * ending state again; ZOPL_WAITING_FOR_TURN while another run of the
 * context has the screen (nothing done). The same for run and advance. */
ZOPL_API zopl_state zopl_run_step(zopl_run* run);
/* Steps to the end; the final state (finished, stopped or failed). */
ZOPL_API zopl_state zopl_run_run(zopl_run* run);
/* Never blocks: runs the next line, or carries on with the wait or entry
 * under way (feeding it at most zopl_limits' keys_per_advance of the keys
 * typed, ZOPL_BUSY while more are left), and gives what the run is doing
 * now. */
ZOPL_API zopl_state zopl_run_advance(zopl_run* run);
ZOPL_API zopl_state zopl_run_state(zopl_run* run);
/* 1 and the time in *when (when not NULL) while a wait has a time that ends
 * it, else 0. */
ZOPL_API int zopl_run_wake_time(zopl_run* run, int64_t* when);
/* Ends the run at once, inside a wait or an entry too; from any thread or
 * from the line hook. Nothing (ZOPL_OK) on a finished run. */
ZOPL_API zopl_status zopl_run_stop(zopl_run* run);
/* Called before each line: the script's name (the file's, or a text run's
 * name, "" for NULL; zero-ended), the line number, the line's bytes (not
 * zero-ended) and 1 when the line will run, 0 when the language ignores it.
 * A step of this run from it gives ZOPL_REFUSED, a free ZOPL_IN_OWN_STEP;
 * every query answers and it may stop the run. NULL removes it. Set from
 * the hook itself, the new hook (or none) is called from the next line on. */
ZOPL_API zopl_status zopl_run_set_line_hook(zopl_run* run,
                                            void (*hook)(void* user, const char* name, int line,
                                                         const char* text, size_t size, int runs),
                                            void* user);

/* What the run may hold, 0 for no limit: declared variables, and bytes of
 * text (the line being run and every declared name). The limits not named
 * here go back to their defaults (see zopl_limits). */
ZOPL_API zopl_status zopl_run_set_limits(zopl_run* run, size_t variables, size_t text_bytes);

/* Every limit of a run, as Limits in zopl.h; a struct of zeros is no limit
 * and the default share of keys. */
typedef struct zopl_limits {
  size_t variables;   /* declared variables; 0: no limit */
  size_t text_bytes;  /* bytes of text (the line being run and every name); 0: no limit */
  size_t entry_bytes; /* the longest line an "input" entry takes; 0: no limit */
  /* The most keys one zopl_run_advance feeds an entry (ZOPL_BUSY while more
   * are typed): 0 is the default, 1024; more than 1048576 is taken as that. */
  size_t keys_per_advance;
} zopl_limits;
/* Sets them all; ZOPL_NO_HANDLE (nothing done) for a NULL run or limits. */
ZOPL_API zopl_status zopl_run_set_all_limits(zopl_run* run, const zopl_limits* limits);

/* 1 once the run is over (and for NULL, or a run whose context was freed). */
ZOPL_API int zopl_run_finished(zopl_run* run);
/* The line the last step ran, from 1; 0 for NULL or a run whose context was
 * freed. */
ZOPL_API int zopl_run_line_number(zopl_run* run);
/* 0, or the code of the last declaration problem (1 digit first, 2 a
 * statement word, 3 declared before). */
ZOPL_API int zopl_run_error_code(zopl_run* run);

/* 1 and its value in *value (when not NULL) for a declared name (any case),
 * else 0 (and for a NULL name). */
ZOPL_API int zopl_run_variable(zopl_run* run, const char* name, double* value);
/* The newest variable of the name gets the value; a new name is declared,
 * without a dim's tests (see setVariable in zopl.h). ZOPL_NO_HANDLE for a
 * NULL name. From any thread while a step runs. */
ZOPL_API zopl_status zopl_run_set_variable(zopl_run* run, const char* name, double value);
/* The declared variables in the order of declaration: how many, and one's
 * name (copied, snprintf-style, its full length returned) and value; each
 * call costs the same however many there are. Past the last: 0, "" and
 * *value untouched. */
ZOPL_API size_t zopl_run_variable_count(zopl_run* run);
ZOPL_API size_t zopl_run_variable_at(zopl_run* run, size_t index, char* name, size_t size,
                                     double* value);

/* The checker's findings for a script's bytes (NULL bytes: none) or a file
 * (NULL when the file cannot be read, error saying why, or the name is
 * NULL); NULL too when out of memory. Free them with zopl_findings_free
 * (NULL: nothing). From any thread. */
ZOPL_API zopl_findings* zopl_check_text(const char* bytes, size_t size);
ZOPL_API zopl_findings* zopl_check_file(const char* file_name, zopl_error* error);
ZOPL_API size_t zopl_findings_count(const zopl_findings* findings);
/* The line of a finding (0 past the last) and its message (zero-ended,
 * valid until the findings are freed; "" past the last). */
ZOPL_API long long zopl_finding_line(const zopl_findings* findings, size_t index);
ZOPL_API const char* zopl_finding_message(const zopl_findings* findings, size_t index);
ZOPL_API void zopl_findings_free(zopl_findings* findings);

#ifdef __cplusplus
}
#endif

#endif
