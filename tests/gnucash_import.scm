;; Imports one QIF file with GnuCash's own QIF importer, without its window,
;; into a fresh book held in memory, and lists what the book then holds.
;; The steps are those the import window takes; its questions are answered
;; from the command line:
;;
;;   guile-3.0 --no-auto-compile -s gnucash_import.scm QIF-FILE CURRENCY \
;;       [--date-order m-d-y|d-m-y|y-m-d|y-d-m] [--account NAME]
;;
;; CURRENCY is the answer to "which currency is this file in" (an ISO code);
;; --date-order answers the date question, asked only when more than one
;; order fits every date; --account answers "which account is this file
;; for", asked for a file without account blocks. A question that is asked
;; but has no answer here is reported as a failure, and so is an account
;; answer for a file that names its accounts.
;;
;; Output on standard output, one record a line, fields separated by tabs,
;; every text as the hex of its UTF-8 bytes:
;;   question  date-order|account  OFFERED   what was asked (the date orders
;;                                           that fit, or the proposed name)
;;   warning   TEXT                          something the importer reported
;;   split     TXN ACCOUNT TYPE DATE AMOUNT STATUS NUMBER DESCRIPTION NOTES MEMO
;;   balance   ACCOUNT TYPE AMOUNT
;;   result    ok|failed TEXT
;; TXN numbers the transactions from 1, ACCOUNT is the full account name
;; (parts joined by ":"), DATE is YYYY-MM-DD, AMOUNT a fraction such as
;; -18036/100, STATUS GnuCash's reconcile mark (n, c or y).
(use-modules (gnucash engine) (gnucash app-utils) (gnucash core-utils)
             (gnucash qif-import) (ice-9 format) (srfi srfi-1) (rnrs bytevectors))

(define (hex text)
  (string-concatenate
   (map (lambda (byte) (format #f "~2,'0x" byte))
        (bytevector->u8-list (string->utf8 (if (string? text) text ""))))))

(define (emit . fields)
  (display (string-join (map (lambda (f) (if (string? f) f (format #f "~a" f))) fields) "\t"))
  (newline))

(define failed #f)
(define (fail text)
  (set! failed #t)
  (emit "warning" (hex text)))

;; What the importer has to tell goes into the log of its window, which the
;; user reads; without a window it would go to GnuCash's trace log. Every
;; such line counts as a warning here.
(define (log-warning proc text)
  (fail (string-append proc ": " (if (string? text) text (format #f "~a" text)))))
(module-set! (resolve-module '(gnucash qif-import qif-utils)) 'qif-import:log
             (lambda (dialog proc text) (log-warning proc text)))

(define (parse-arguments args)
  (let loop ((args args) (options '()))
    (cond ((null? args) (reverse options))
          ((and (member (car args) '("--date-order" "--account")) (pair? (cdr args)))
           (loop (cddr args) (acons (car args) (cadr args) options)))
          (else (loop (cdr args) (acons 'positional (car args) options))))))

(define arguments (parse-arguments (cdr (command-line))))
(define positional (filter-map (lambda (a) (and (eq? (car a) 'positional) (cdr a))) arguments))
(define (option name) (assoc-ref arguments name))
(unless (= (length positional) 2)
  (display "usage: gnucash_import.scm QIF-FILE CURRENCY [--date-order ORDER] [--account NAME]\n"
           (current-error-port))
  (exit 2))
(define qif-path (first positional))
(define currency (second positional))

;; The results of the importer's steps: '() is success, (#t . details) a
;; warning, (#f . details) a failure, #t a cancel, #f a crash.
(define (check-step name result)
  (cond ((null? result) #t)
        ((pair? result)
         (fail (format #f "~a: ~a" name result))
         (car result))
        (else (fail (format #f "~a: ~a" name result)) #f)))

(define (date-text time)
  (gnc-print-time64 time "%Y-%m-%d"))

(define (numeric-text n)
  (format #f "~a/~a" (gnc-numeric-num n) (gnc-numeric-denom n)))

(define (account-type-text account)
  (xaccAccountGetTypeStr (xaccAccountGetType account)))

(define (run-import)
  ;; A new book knows no currencies until GnuCash fills in the ISO list, as
  ;; it does when it creates a file.
  (let ((book (gnc-get-current-book)))
    (gnc-commodity-table-add-default-data (gnc-commodity-table-get-table book) book))
  (let* ((table (gnc-commodity-table-get-table (gnc-get-current-book)))
         (commodity (gnc-commodity-table-lookup table (GNC-COMMODITY-NS-CURRENCY) currency))
         ;; The window's currency choice hands the importer the print name,
         ;; such as "USD (US Dollar)".
         (currency-name (and commodity (gnc-commodity-get-printname commodity)))
(maps (qif-import:load-map-prefs))
         (account-info (list-ref maps 0))
         (account-map (list-ref maps 1))
         (category-map (list-ref maps 2))
         (memo-map (list-ref maps 3))
         (security-map (list-ref maps 4))
         (file (make-qif-file)))
    (and
     (or currency-name (begin (fail (string-append "unknown currency " currency)) #f))
     (check-step "read" (qif-file:read-file file qif-path (make-ticker-map) #f))
     (let* ((parsed (qif-file:parse-fields file #f))
            (date-question (and (pair? parsed) (qif-file:parse-fields-results (cdr parsed) 'date))))
       ;; A date question is a list of the orders that fit every date;
       ;; anything else in the results is a warning.
       (when (pair? parsed)
         (for-each (lambda (entry)
                     (unless (and (eq? (car entry) 'date) (list? (cdr entry)))
                       (fail (format #f "parse: ~a" entry))))
                   (cdr parsed)))
       (cond ((eq? parsed #t) (fail "parse: cancelled") #f)
             ((not parsed) (fail "parse: crashed") #f)
             (else
              (when (pair? date-question)
                (emit "question" "date-order" (hex (string-join (map symbol->string date-question) " ")))
                (let ((answer (option "--date-order")))
                  (cond ((not answer) (fail "the date order was asked and not answered"))
                        ((not (memq (string->symbol answer) date-question))
                         (fail (format #f "the date order ~a is not among ~a" answer date-question)))
                        (else (qif-file:reparse-dates file (string->symbol answer))))))
              #t)))
     (begin
       (if (qif-file:check-from-acct file)
           (when (option "--account") (fail "the account was answered but not asked"))
           (begin
             ;; The window proposes the file's name without its folder.
             (emit "question" "account" (hex (basename qif-path)))
             (if (option "--account")
                 (qif-import:fix-from-acct file (option "--account"))
                 (fail "the account was asked and not answered"))))
       (not failed))
     (let ((files (list file)))
       (qif-dialog:make-account-display files account-map account-info)
       (qif-dialog:make-category-display files category-map account-info)
       (qif-dialog:make-memo-display files memo-map account-info)
       (let ((new-root (qif-import:qif-to-gnc files account-map category-map memo-map
                                             security-map currency-name #\n #f)))
         (if (not (and new-root (not (boolean? new-root)) (not (symbol? new-root))))
             (begin (fail (format #f "conversion: ~a" new-root)) #f)
             (let ((old-root (gnc-get-current-root-account)))
               (gnc:account-tree-find-duplicates old-root new-root #f)
               (gnc:account-tree-catenate-and-merge old-root new-root)
               #t)))))))

(define (dump-book)
  (let* ((root (gnc-get-current-root-account))
         (accounts (gnc-account-get-descendants-sorted root))
         (transactions (if (null? accounts) '() (gnc:account-tree-get-transactions root)))
         (sorted (sort transactions
                       (lambda (a b) (< (xaccTransGetDate a) (xaccTransGetDate b)))))
         (number 0))
    (for-each
     (lambda (txn)
       (set! number (+ number 1))
       (for-each
        (lambda (split)
          (let ((account (xaccSplitGetAccount split)))
            (emit "split" number (hex (gnc-account-get-full-name account))
                  (account-type-text account) (date-text (xaccTransGetDate txn))
                  (numeric-text (xaccSplitGetAmount split))
                  (string (xaccSplitGetReconcile split))
                  (hex (gnc-get-num-action txn split))
                  (hex (xaccTransGetDescription txn)) (hex (xaccTransGetNotes txn))
                  (hex (xaccSplitGetMemo split)))))
        (xaccTransGetSplitList txn)))
     sorted)
    (for-each
     (lambda (account)
       (emit "balance" (hex (gnc-account-get-full-name account)) (account-type-text account)
             (numeric-text (xaccAccountGetBalance account))))
     accounts)))

(define ok (run-import))
(dump-book)
(emit "result" (if (and ok (not failed)) "ok" "failed") (hex qif-path))
(exit (if (and ok (not failed)) 0 1))
