/* quenlor-bench-floor: the least an ncurses program costs for the screens the
 * benchmark drives, in plain C so that no language runtime beyond libc adds
 * to it. It draws the editor's form window, its labels and fields, a
 * pick-list with a shadow and a two-page help window, and reads keys, with
 * plain ncursesw calls and nothing else: no toolkit, no cell buffer, no help
 * file. The editor is measured against it.
 *
 * Keys, as the benchmark sends them: a character is typed over the field,
 * Right moves in it, Enter and Tab go to the next field, and a field with
 * choices opens its pick-list (Up and Down move the bar, Enter chooses, Tab
 * and Esc leave it). F1 opens help (PgUp, PgDn, Esc). Esc in a field ends. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

/* PC colour -> ANSI colour. */
static const short ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
static short pairOf[16 * 8];
static short nextPair = 1;

/* Colour pair of a PC attribute byte, made when first used. */
static short pairFor(int pcAttr) {
    short fg = ansi[pcAttr & 7];
    if ((pcAttr & 8) != 0 && COLORS >= 16) fg = (short)(fg + 8);
    const short bg = ansi[(pcAttr >> 4) & 7];
    short* slot = &pairOf[fg * 8 + bg];
    if (*slot == 0 && nextPair < COLOR_PAIRS && init_pair(nextPair, fg, bg) == OK)
        *slot = nextPair++;
    return *slot;
}

static void use(int pcAttr) {
    attr_t bold = (pcAttr & 8) != 0 && COLORS < 16 ? A_BOLD : A_NORMAL;
    attr_set(bold, pairFor(pcAttr), NULL);
}

static void text(int row, int column, int pcAttr, const wchar_t* s) {
    use(pcAttr);
    mvaddwstr(row, column, s);
}

static void narrow(int row, int column, int pcAttr, const char* s) {
    use(pcAttr);
    mvaddstr(row, column, s);
}

/* s padded with blanks (or cut) to width; buffer holds at least 81 bytes. */
static const char* padded(char* buffer, const char* s, int width) {
    const size_t w = width > 0 ? (size_t)width : 0;
    size_t n = strlen(s);
    if (n > w) n = w;
    memcpy(buffer, s, n);
    memset(buffer + n, ' ', w - n);
    buffer[w] = '\0';
    return buffer;
}

static void frame(int top, int left, int bottom, int right, int pcAttr, int fillAttr, int dbl) {
    const wchar_t* corners = dbl ? L"╔╗╚╝" : L"┌┐└┘";
    const wchar_t h[2] = {dbl ? L'═' : L'─', 0};
    const wchar_t v[2] = {dbl ? L'║' : L'│', 0};
    use(pcAttr);
    for (int c = left + 1; c < right; ++c) {
        mvaddwstr(top, c, h);
        mvaddwstr(bottom, c, h);
    }
    for (int r = top + 1; r < bottom; ++r) {
        mvaddwstr(r, left, v);
        mvaddwstr(r, right, v);
    }
    const wchar_t tl[2] = {corners[0], 0}, tr[2] = {corners[1], 0};
    const wchar_t bl[2] = {corners[2], 0}, br[2] = {corners[3], 0};
    mvaddwstr(top, left, tl);
    mvaddwstr(top, right, tr);
    mvaddwstr(bottom, left, bl);
    mvaddwstr(bottom, right, br);
    char blanks[81];
    padded(blanks, "", right - left - 1);
    for (int r = top + 1; r < bottom; ++r) narrow(r, left + 1, fillAttr, blanks);
}

static void shadow(int top, int left, int bottom, int right) {
    const short pair = pairFor(0x07);
    for (int r = top + 1; r <= bottom; ++r) mvchgat(r, right + 1, 2, A_NORMAL, pair, NULL);
    mvchgat(bottom + 1, left + 2, right - left + 1, A_NORMAL, pair, NULL);
}

static const char* const portItems[] = {"COM1:", "COM2:", "COM3:", "COM4:"};
static const char* const rateItems[] = {"300  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200"};
static const char* const autobaudItems[] = {"Autobaud  ", "Lock Port "};
static const char* const ringItems[] = {"Regular", "Long Ring", "Ring Back", "Triggered Callback"};
static const char* const dialItems[] = {"Tone", "Pulse"};
static const char* const yesNoItems[] = {"Yes", "No"};

struct Field {
    int row, column, width; /* screen position */
    char value[66];
    const char* const* items;
    int count;
    int barWidth;
};

/* The editor's form: its window is at rows 1-22, columns 3-75. */
static struct Field fields[13] = {
    {4, 7, 65, "ATM0Q0E0V1H0S2=255S10=30S0=0", NULL, 0, 0},
    {5, 29, 5, "COM1:", portItems, 4, 7},
    {6, 53, 6, "2400", rateItems, 6, 7},
    {7, 48, 10, "Autobaud", autobaudItems, 2, 11},
    {9, 7, 65, " * * * Quenlor 6.0 At Your Service * * *", NULL, 0, 0},
    {10, 24, 20, "", NULL, 0, 0},
    {11, 36, 19, "Regular", ringItems, 4, 20},
    {12, 52, 1, "0", NULL, 0, 0},
    {14, 7, 22, "", NULL, 0, 0},
    {15, 42, 6, "Tone", dialItems, 2, 7},
    {17, 7, 64, "", NULL, 0, 0},
    {18, 7, 64, "", NULL, 0, 0},
    {19, 35, 5, "No", yesNoItems, 2, 7},
};
enum { fieldCount = sizeof fields / sizeof fields[0] };

static void drawField(const struct Field* f, int pcAttr) {
    char shown[81];
    narrow(f->row, f->column, pcAttr, padded(shown, f->value, f->width));
}

static void drawForm(void) {
    frame(1, 3, 22, 75, 0x1F, 0x17, 1);
    text(1, 5, 0x1E, L"[ Quenlor Configuration:  <Enter> or <TAB> moves to next item.]");
    text(22, 10, 0x1E, L"[ [F1]=Help   [F10]=Save changes   [Esc]=Quit, no changes ]");
    static const struct {
        int row;
        const wchar_t* text;
    } labels[] = {
        {3, L"Modem Initialization String:"},
        {5, L"Comm port to be used: "},
        {6, L"Initial rate (BPS) at which comm port opened: "},
        {7, L"Autobauding enabled or comm port locked: "},
        {8, L"Text string Quenlor sends to caller when answering call:"},
        {10, L"System Password: "},
        {11, L"Ring/Answer method employed: "},
        {12, L"Number of rings (if Long Ring or Ring Back): "},
        {13, L"Callback number under callback security (None = Not implemented):"},
        {15, L"Touchtone or pulse dialing system: "},
        {16, L"Program name of executable to be run (None = Quenlor exits to DOS)"},
        {19, L"Answer on true ring detect: "},
    };
    for (size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
        text(labels[i].row, 7, 0x17, labels[i].text);
    text(5, 34, 0x1B, L"      ");
    for (int i = 0; i < fieldCount; ++i) drawField(&fields[i], 0x1B);
}

/* Two pages of help text, about what the editor's pages hold. */
static const char* const helpPages[2] = {
    "                 MODEM INITIALIZATION STRING\n"
    "\n"
    "The command string that the host sends to the modem when it\n"
    "starts. Up to 65 characters; letters are turned to upper\n"
    "case as you type them.\n"
    "\n"
    "The string is written as one word: a blank ends it when the\n"
    "settings file is read again.\n"
    "\n"
    "A new configuration starts with\n"
    "\n"
    "   ATM0Q0E0V1H0S2=255S10=30S0=0\n"
    "\n"
    "The next page explains the commands in this string.\n",
    "                      THE DEFAULT STRING\n"
    "\n"
    "   M0       speaker off\n"
    "   Q0       result codes on\n"
    "   E0       no echo of commands\n"
    "   V1       result codes as words\n"
    "   H0       on hook\n"
    "   S2=255   no escape character\n"
    "   S10=30   three seconds of lost carrier before hanging up\n"
    "   S0=0     the modem does not answer by itself: the host\n"
    "            counts the rings and answers\n"
    "\n"
    "Other modems may need other commands; see the modem's\n"
    "manual.\n",
};

static void helpPage(int page) {
    char line[81];
    padded(line, "", 62);
    for (int r = 4; r <= 20; ++r) narrow(r, 9, 0x0F, line);
    int row = 4;
    for (const char* p = helpPages[page]; *p != '\0'; ++row) {
        const char* end = strchr(p, '\n');
        size_t n = (size_t)(end - p);
        memcpy(line, p, n);
        line[n] = '\0';
        narrow(row, 9, 0x03, line);
        p = end + 1;
    }
    text(21, 60, 0x0F, page == 0 ? L"─────PgDn" : L"─────PgUp");
}

/* Help over whatever is on screen; the screen beneath comes back on Esc. */
static void help(void) {
    WINDOW* beneath = dupwin(stdscr);
    frame(3, 8, 21, 71, 0x0F, 0x0F, 0);
    text(3, 36, 0x0F, L"[ Help ]");
    int page = 0;
    helpPage(page);
    curs_set(0);
    for (;;) {
        const int k = getch();
        if (k == 27 || k == ERR) break;
        if ((k == KEY_NPAGE && page == 0) || (k == KEY_PPAGE && page == 1)) {
            page = 1 - page;
            helpPage(page);
        }
    }
    overwrite(beneath, stdscr);
    delwin(beneath);
    curs_set(1);
}

static void drawItem(const struct Field* f, int item, int bar) {
    char item1[81], shown[81];
    item1[0] = ' ';
    strcpy(item1 + 1, f->items[item]);
    narrow(f->row + 2 + item, f->column - 1, bar ? 0x71 : 0x57, padded(shown, item1, f->barWidth));
}

/* A pick-list below the field; returns the item chosen, or -1. */
static int pickList(struct Field* f) {
    WINDOW* beneath = dupwin(stdscr);
    int width = f->barWidth;
    for (int i = 0; i < f->count; ++i) {
        const int w = (int)strlen(f->items[i]) + 2;
        if (w > width) width = w;
    }
    const int top = f->row + 1, left = f->column - 2;
    const int bottom = top + f->count + 1, right = left + width + 1;
    frame(top, left, bottom, right, 0x57, 0x57, 0);
    shadow(top, left, bottom, right);
    int bar = 0;
    for (int i = 0; i < f->count; ++i) {
        if (strncmp(f->value, f->items[i], strlen(f->value)) == 0) {
            bar = i;
            break;
        }
    }
    for (int i = 0; i < f->count; ++i) drawItem(f, i, i == bar);
    int chosen = -1;
    for (;;) {
        move(f->row, f->column);
        const int k = getch();
        if (k == KEY_DOWN || k == KEY_UP) {
            drawItem(f, bar, 0);
            bar = (bar + (k == KEY_DOWN ? 1 : f->count - 1)) % f->count;
            drawItem(f, bar, 1);
        } else if (k == '\r' || k == '\n') {
            chosen = bar;
            break;
        } else if (k == KEY_F(1)) {
            help();
        } else if (k == '\t' || k == 27 || k == ERR) {
            break;
        }
    }
    overwrite(beneath, stdscr);
    delwin(beneath);
    if (chosen >= 0) strcpy(f->value, f->items[chosen]);
    return chosen;
}

/* The form; returns when Esc is pressed in a field or the last field is left. */
static void run(void) {
    int current = 0;
    int position = 0;
    while (current < fieldCount) {
        struct Field* f = &fields[current];
        if (f->items != NULL) {
            pickList(f);
            drawField(f, 0x1B);
            ++current;
            continue;
        }
        drawField(f, 0x71);
        move(f->row, f->column + position);
        const int k = getch();
        if (k == 27 || k == ERR) return;
        if (k == KEY_F(1)) {
            help();
        } else if (k == KEY_RIGHT) {
            if (position + 1 < f->width) ++position;
        } else if (k == KEY_LEFT) {
            if (position > 0) --position;
        } else if (k == '\r' || k == '\n' || k == '\t') {
            drawField(f, 0x1B);
            ++current;
            position = 0;
        } else if (k >= 0x20 && k < 0x7F) {
            char shown[81];
            strcpy(f->value, padded(shown, f->value, f->width));
            f->value[position] = (char)k;
            if (++position == f->width) {
                drawField(f, 0x1B);
                ++current;
                position = 0;
            }
        }
    }
}

int main(void) {
    setlocale(LC_CTYPE, ""); /* the character set is all it needs */
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25); /* as the editor's decoder: a lone Esc after 25 ms */
    start_color();
    drawForm();
    run();
    endwin();
    return 0;
}
