/* 2.5.1: attachments know when they changed. */
ENSURE COLUMN ATTACHMENTS.LASTCHANGED;
