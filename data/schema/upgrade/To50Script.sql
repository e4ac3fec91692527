/* 5.0: sender identities, outgoing servers of their own and templates. The outgoing settings of
   each account move into a server of its own right after this script (To50Finish drops the old
   columns). */
ENSURE TABLE MAILIDENTITIES;
ENSURE TABLE MAILSMTPSERVERS;
ENSURE TABLE TEMPLATES;
ENSURE COLUMN MAILACCOUNTS.IDIDENTITY;
ENSURE COLUMN MAILACCOUNTS.IDOUTSERVER;
