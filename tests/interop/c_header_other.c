/* The second file of c_header_check.c: includes the header and uses only
 * its width, so that an unused array must compile without a warning. */
#define PIC_HEADER "pic.h" /* made by the test: no file of the tree */
#include PIC_HEADER

int other_file(void);
int other_file(void) {
  return pic_width;
}
