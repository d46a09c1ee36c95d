/* count_words.c: counts the lines, words and bytes of standard input, or of each file named on the command line. */
#include <ctype.h>
#include <stdio.h>

struct counts { long lines, words, bytes; };

static void count(FILE *f, struct counts *c)
{
	int ch, in_word = 0;
	while ((ch = getc(f)) != EOF) {
		c->bytes++;
		if (ch == '\n') c->lines++;
		if (isspace(ch)) { in_word = 0; } else if (!in_word) { in_word = 1; c->words++; }	/* a word starts at its first non-blank */
	}
}

int main(int argc, char **argv)
{
	struct counts total = {0, 0, 0};
	for (int i = 1; i < argc; i++) {
		FILE *f = fopen(argv[i], "r");
		if (f == NULL) { perror(argv[i]); return 1; }
		count(f, &total);
		fclose(f);
	}
	if (argc == 1) count(stdin, &total);
	printf("{ \"lines\": %ld, \"words\": %ld, \"bytes\": %ld }\n", total.lines, total.words, total.bytes);
	return 0;
}
