/*
 * zai_tour: a first look at data bags. Creates a bag of each kind, lists its system items,
 * deletes it, and pads and trims a fixed-length field.
 */
#include <stdio.h>
#include <string.h>

#include "zai.h"

/* The names are string literals, so the caller frees nothing. A selector without a case here is
   shown as a user item. */
static const char* selectorName(int32_t selector) {
  switch (selector) {
    case ZAI_SEL_BAG_OPTIONS: return "bag options";
    case ZAI_SEL_CCSID: return "character set";
    case ZAI_SEL_TYPE: return "type";
    case ZAI_SEL_VERSION: return "version";
    case ZAI_SEL_COMMAND: return "command";
    case ZAI_SEL_MSG_SEQ_NUMBER: return "message sequence number";
    case ZAI_SEL_CONTROL: return "control";
    case ZAI_SEL_COMP_CODE: return "completion code";
    case ZAI_SEL_REASON: return "reason";
    default: return "user item";
  }
}

/* Prints only on failure and returns nonzero only for ZAI_CC_OK, so callers can use it directly as
   a condition. */
static int check(const char* what, int32_t cc, int32_t rc) {
  if (cc != ZAI_CC_OK) printf("  %s: completion code %d, reason %d\n", what, cc, rc);
  return cc == ZAI_CC_OK;
}

static void showBag(const char* kind, int32_t options) {
  int32_t bag = ZAI_NO_BAG, count = 0, cc, rc, i;
  printf("%s bag (options %d)\n", kind, options);
  zaiVXCreateBag(options, &bag, &cc, &rc);
  if (!check("create", cc, rc)) return;
  /* Nothing has been added yet, so the count covers just the items the bag was created with. */
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &cc, &rc);
  printf("  handle %d, %d items\n", bag, count);
  for (i = 0; i < count; i++) {
    int32_t selector = 0, type = 0, value = 0;
    /* With ZAI_SEL_ALL the index runs over the whole bag, from 0 to count - 1, and the selector
       found there comes back. */
    zaiVXInquireItemInfo(bag, ZAI_SEL_ALL, i, &selector, &type, &cc, &rc);
    /* Leaving by break rather than return still reaches the delete below. */
    if (!check("item info", cc, rc)) break;
    zaiVXInquireInteger(bag, ZAI_SEL_ALL, i, &value, &cc, &rc);
    if (!check("inquire", cc, rc)) break;
    printf("  %3d  %-24s = %d\n", selector, selectorName(selector), value);
  }
  /* The handle goes in by address, so the line after shows what the call left in it. */
  zaiVXDeleteBag(&bag, &cc, &rc);
  if (check("delete", cc, rc)) printf("  deleted, handle now %d\n", bag);
}

int main(void) {
  /* One byte more than the field, for the terminating null if all 12 bytes are text. */
  char field[12], text[sizeof field + 1];
  int32_t cc, rc, bad = ZAI_NO_BAG;

  showBag("User", ZAI_OPT_NONE);
  showBag("Administration", ZAI_OPT_ADMIN_BAG);
  showBag("Command", ZAI_OPT_COMMAND_BAG);
  showBag("Group", ZAI_OPT_GROUP_BAG);

  printf("Refused options (system bag from a caller)\n");
  zaiVXCreateBag(ZAI_OPT_SYSTEM_BAG, &bad, &cc, &rc);
  /* Failure is the expected result here, so the codes are printed directly instead of through
     check(). */
  printf("  completion code %d, reason %d\n", cc, rc);

  zaiVXPad("QUEUE.A", (int32_t)sizeof field, field, &cc, &rc);
  /* The padded field has no terminating null, so the precision stops printf after 12 bytes: the 7
     of the name and 5 of padding. */
  printf("Padded into %d bytes: [%.*s] (completion code %d)\n", (int)sizeof field,
         (int)sizeof field, field, cc);
  zaiVXTrim((int32_t)sizeof field, field, text, &cc, &rc);
  printf("Trimmed back: [%s] (%d bytes)\n", text, (int)strlen(text));
  return 0;
}
