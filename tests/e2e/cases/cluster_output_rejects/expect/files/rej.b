# vexlin -q --input rej.fa --nowordcountreject --output_rejects --vx rej.vx --blastout rej.b --fastapairs rej.p
# version=1.1.579

Query  >s5
Target >s1

1 + - 1
     
1 + - 1

Identities 0/0 (0.0%), gaps 1/1 (100.0%), Id 0/100 (0.0%)
